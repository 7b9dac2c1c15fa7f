#!/usr/bin/env python3
"""Generates pc/monitor/font8x16.cpp: the 8 x 16 glyphs of code page 437 from the
16-row VGA console fonts of Debian's console-setup (public domain).

Usage: make_font8x16.py [fonts_dir] [out.cpp]
Defaults: /usr/share/consolefonts (Debian package console-setup-linux) and
pc/monitor/font8x16.cpp in this script's repository.

The byte -> code point table is read from pc/monitor/cp437.cpp so the font and the
text conversion can never disagree. For each code point the first font in
FONTS that has it gives the glyph; the two that none has are drawn by hand.
"""
import gzip
import pathlib
import re
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
FONT_DIR = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/consolefonts")
OUT = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else ROOT / "pc" / "monitor" / "font8x16.cpp")

# FullGreek comes first: it draws the double lines and the triangles with
# their own glyphs, where the Uni fonts' tables send them to the single line
# and the arrows. The others fill in the few Latin letters it lacks.
FONTS = ["FullGreek", "FullCyrSlav", "Uni2", "Uni1", "Lat15"]

BLANK = {0x00, 0x20, 0xFF}      # shown as empty cells
BOX = range(0xB3, 0xDB)         # line-drawing glyphs: their strokes must reach the cell edges

# Code page 437 glyphs that none of the fonts has, drawn in their style
# ('#' ink, '.' background): solid, seven columns wide, centred on the rows
# where the arrows' shafts run.
HAND_DRAWN = {
    0x10: [  # ► U+25BA
        "........", "#.......", "##......", "###.....", "####....", "#####...", "######..", "#######.",
        "######..", "#####...", "####....", "###.....", "##......", "#.......", "........", "........"],
    0x11: [  # ◄ U+25C4
        "........", "......#.", ".....##.", "....###.", "...####.", "..#####.", ".######.", "#######.",
        ".######.", "..#####.", "...####.", "....###.", ".....##.", "......#.", "........", "........"],
}


def cp437_table():
    src = (ROOT / "pc" / "monitor" / "cp437.cpp").read_text()
    body = re.search(r"kToUnicode\s*=\s*\{(.*?)\};", src, re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    table = [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]+)", body)]
    assert len(table) == 256, len(table)
    return table


def read_psf1(path):
    """The 16-row glyphs of a PSF1 console font and its Unicode table (code point -> glyph)."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04" or data[3] != 16:
        sys.exit(f"{path}: not a PSF1 font with 16 rows")
    mode = data[2]
    count = 512 if mode & 1 else 256
    glyphs = [list(data[4 + i * 16:4 + (i + 1) * 16]) for i in range(count)]
    table = {}
    if not mode & 2:
        sys.exit(f"{path}: the font has no Unicode table")
    p, i, in_sequence = 4 + count * 16, 0, False
    while p + 1 < len(data) and i < count:
        (u,) = struct.unpack_from("<H", data, p)
        p += 2
        if u == 0xFFFF:
            i, in_sequence = i + 1, False
        elif u == 0xFFFE:
            in_sequence = True   # what follows are sequences, not single code points
        elif not in_sequence:
            table.setdefault(u, i)
    return glyphs, table


def from_rows(text_rows):
    return [int(r.replace("#", "1").replace(".", "0"), 2) for r in text_rows]


def touches_edges(rows):
    edges = 0
    edges += rows[0] != 0
    edges += rows[15] != 0
    edges += any(r & 0x80 for r in rows)
    edges += any(r & 0x01 for r in rows)
    return edges >= 2


def main():
    table = cp437_table()
    fonts = []
    for name in FONTS:
        path = FONT_DIR / f"{name}-VGA16.psf.gz"
        if not path.exists():
            sys.exit(f"{path} is missing (Debian package console-setup-linux)")
        fonts.append((name, *read_psf1(path)))
    font, notes = [], []
    for byte, code in enumerate(table):
        if byte in BLANK:
            rows, note = [0] * 16, "blank"
        elif byte in HAND_DRAWN:
            rows, note = from_rows(HAND_DRAWN[byte]), f"U+{code:04X} drawn by hand"
        else:
            found = [(name, glyphs[t[code]]) for name, glyphs, t in fonts if code in t]
            if not found:
                sys.exit(f"no font has U+{code:04X} (byte {byte:#04x}); draw it in HAND_DRAWN")
            (name, rows), note = found[0], f"U+{code:04X} {found[0][0]}"
        if byte in BOX and not touches_edges(rows):
            sys.exit(f"glyph {byte:#04x} does not reach the cell edges")
        font.append(rows)
        notes.append(note)
    # A font's table may send a code point it lacks to a look-alike (a double
    # line to the single one); two bytes sharing a glyph would show it.
    seen = {}
    for byte, rows in enumerate(font):
        if byte not in BLANK:
            other = seen.setdefault(tuple(rows), byte)
            if other != byte:
                sys.exit(f"bytes {other:#04x} and {byte:#04x} got the same glyph")

    out = [
        "// 8 x 16 glyphs of code page 437, one byte a row, bit 7 the leftmost pixel.",
        "// Generated by tools/font/make_font8x16.py from the 16-row VGA console fonts",
        "// of Debian's console-setup (public domain, see tools/font/README.md);",
        "// two glyphs drawn by hand. Do not edit.",
        '#include "pc/render.h"',
        "",
        "namespace pc {",
        "",
        "const uint8_t kFont8x16[256][16] = {",
    ]
    for byte, rows in enumerate(font):
        cells = ", ".join(f"0x{r:02X}" for r in rows)
        out.append(f"    {{{cells}}},  // {byte:#04x} {notes[byte]}")
    out += ["};", "", "}  // namespace pc", ""]
    OUT.write_text("\n".join(out))
    print(f"wrote {OUT}")


if __name__ == "__main__":
    main()
