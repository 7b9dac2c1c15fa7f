// Text cells, graphics screens, PNG shots and text dumps; code page 437.
#include "pc/render.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>


#include "pc/cp437.h"
#include "pc/screen.h"
#include "pc/png_file.h"
#include "pc/testing.h"

namespace pc {
namespace {

uint8_t Px(const Image& im, int x, int y) { return im.index[static_cast<size_t>(y) * im.width + x]; }

void Put(Screen& s, int col, int row, uint8_t ch, uint8_t attr) {
  s.text[row * kTextCols + col] = static_cast<uint16_t>(ch | attr << 8);
}

TEST(RenderText, CellShowsGlyphInAttributeColours) {
  Screen s;
  Put(s, 3, 2, 'A', 0x1E);  // yellow on blue
  Put(s, 5, 2, 'A', 0x9C);  // blink bit: light red on blue, shown steady
  const Image im = RenderScreen(s);
  ASSERT_EQ(im.width, 720);
  ASSERT_EQ(im.height, 400);
  ASSERT_EQ(im.palette.size(), 16u);
  EXPECT_EQ(im.palette[6], (Rgb6{42, 21, 0}));
  for (const auto& [col, fg, bg] : {std::tuple{3, 14, 1}, std::tuple{5, 12, 1}}) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 9; ++x) {
        const bool ink = x < 8 && (kFont8x16['A'][y] & (0x80 >> x));
        ASSERT_EQ(Px(im, col * 9 + x, 2 * 16 + y), ink ? fg : bg) << "col " << col << " x " << x << " y " << y;
      }
    }
  }
  // A letter has ink somewhere, and the cells around stay black.
  int inked = 0;
  for (int y = 0; y < 16; ++y) inked += kFont8x16['A'][y] != 0;
  EXPECT_GT(inked, 5);
  EXPECT_EQ(Px(im, 4 * 9 + 4, 2 * 16 + 8), 0);
}

TEST(RenderText, NinthColumnRepeatsOnlyForLineDrawingBytes) {
  Screen s;
  Put(s, 0, 0, 0xC4, 0x07);  // ─
  Put(s, 1, 0, 0xC4, 0x07);
  Put(s, 2, 0, 0x41, 0x07);
  Put(s, 3, 0, 0xB3, 0x07);  // │: outside 0xC0..0xDF
  Put(s, 4, 0, 0xDB, 0x07);  // █
  Put(s, 5, 0, 0xDF, 0x07);  // ▀: the last of the range
  Put(s, 6, 0, 0xC0, 0x07);  // └: the first
  Put(s, 7, 0, 0xB2, 0x07);  // ▓: inked in its 8th column, outside the range
  const Image im = RenderScreen(s);
  int strokeRow = -1;
  for (int y = 0; y < 16; ++y)
    if (kFont8x16[0xC4][y] == 0xFF) strokeRow = y;
  ASSERT_GE(strokeRow, 0) << "the horizontal line glyph must span the cell";
  for (int x = 0; x < 18; ++x) EXPECT_EQ(Px(im, x, strokeRow), 7) << x;  // joins across cells
  // └'s stroke runs to the right edge and on into the 9th column.
  int cornerInked = 0;
  for (int y = 0; y < 16; ++y) cornerInked += Px(im, 6 * 9 + 8, y) == 7;
  EXPECT_GT(cornerInked, 0);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(Px(im, 2 * 9 + 8, y), 0) << y;
    EXPECT_EQ(Px(im, 3 * 9 + 8, y), 0) << y;
    EXPECT_EQ(Px(im, 4 * 9 + 8, y), 7) << y;
    EXPECT_EQ(Px(im, 5 * 9 + 8, y), kFont8x16[0xDF][y] & 1 ? 7 : 0) << y;
    EXPECT_EQ(Px(im, 6 * 9 + 8, y), Px(im, 6 * 9 + 7, y)) << y;
    for (int x = 0; x < 8; ++x)  // bit 7 the leftmost column
      EXPECT_EQ(Px(im, 6 * 9 + x, y), (kFont8x16[0xC0][y] << x) & 0x80 ? 7 : 0) << x << ", " << y;
    EXPECT_EQ(Px(im, 7 * 9 + 7, y), 7) << y;
    EXPECT_EQ(Px(im, 7 * 9 + 8, y), 0) << y;
  }
}

TEST(RenderText, FramesJoinVertically) {
  // Line glyphs reach the top and bottom rows so stacked cells make one line.
  for (int ch : {0xB3, 0xBA, 0xC5, 0xCE, 0xDB}) {
    EXPECT_NE(kFont8x16[ch][0], 0) << ch;
    EXPECT_EQ(kFont8x16[ch][0], kFont8x16[ch][15]) << ch;
  }
  for (int ch : {0x00, 0x20, 0xFF})
    for (int y = 0; y < 16; ++y) EXPECT_EQ(kFont8x16[ch][y], 0) << ch;
}

TEST(RenderText, CursorOnlyWhenAsked) {
  Screen s;
  Put(s, 10, 5, ' ', 0x1A);
  s.cursorX = 10;
  s.cursorY = 5;
  const Image plain = RenderScreen(s);
  const Image withCursor = RenderScreen(s, true);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(Px(plain, 90 + x, 80 + 15), 1);
    EXPECT_EQ(Px(withCursor, 90 + x, 80 + 13), 1);
    EXPECT_EQ(Px(withCursor, 90 + x, 80 + 14), 10);
    EXPECT_EQ(Px(withCursor, 90 + x, 80 + 15), 10);
  }
  for (int x = 0; x < 9; ++x) EXPECT_EQ(Px(withCursor, 90 + x, 96), 0) << "the cell below stays as it was";
  // In the top left cell too, in its character's colour.
  Put(s, 0, 0, 'A', 0x0E);
  s.cursorX = s.cursorY = 0;
  const Image topLeft = RenderScreen(s, true);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(Px(topLeft, x, 15), 14) << x;
  // Off screen: nothing drawn, nothing overrun.
  for (const auto& [x, y] : {std::pair{80, 5}, std::pair{10, 25}, std::pair{-1, 5}, std::pair{10, -1}}) {
    s.cursorX = x;
    s.cursorY = y;
    EXPECT_EQ(RenderScreen(s, true).index, RenderScreen(s).index) << x << ", " << y;
  }
}

TEST(RenderGraphics, Mode38hUsesPixelsAndColourRegisters) {
  Screen s;
  s.mode = kMode38h;
  s.width = 1024;
  s.height = 768;
  s.dac = kDefaultDac;
  s.dac[200] = {1, 2, 3};
  s.pixels[0] = 200;
  s.pixels[1023] = 255;
  s.pixels[1024 * 767 + 5] = 77;
  const Image im = RenderScreen(s);
  ASSERT_EQ(im.width, 1024);
  ASSERT_EQ(im.height, 768);
  ASSERT_EQ(im.palette.size(), 256u);
  EXPECT_EQ(im.palette[200], (Rgb6{1, 2, 3}));
  EXPECT_EQ(im.palette[32], (Rgb6{0, 0, 63}));
  EXPECT_EQ(Px(im, 0, 0), 200);
  EXPECT_EQ(Px(im, 1023, 0), 255);
  EXPECT_EQ(Px(im, 5, 767), 77);
}

TEST(RenderGraphics, SixteenColourModesUseStandardColours) {
  Screen s;
  s.mode = kMode640x350;
  s.width = 640;
  s.height = 350;
  s.pixels[641] = 9;
  s.pixels[642] = 0x1C;  // stray high bits are not a colour these modes have
  const Image im = RenderScreen(s);
  ASSERT_EQ(im.width, 640);
  ASSERT_EQ(im.height, 350);
  ASSERT_EQ(im.palette.size(), 16u);
  EXPECT_EQ(im.palette[9], (Rgb6{21, 21, 63}));
  EXPECT_EQ(Px(im, 1, 1), 9);
  EXPECT_EQ(Px(im, 2, 1), 12);
}

class PngFile : public ::testing::Test {
 protected:
  pc::testing::TempDir dir_;
};

TEST_F(PngFile, RoundTripKeepsSizeIndicesAndWidenedPalette) {
  Image im;
  im.width = 3;
  im.height = 2;
  im.index = {0, 1, 2, 255, 3, 0};
  im.palette.assign(256, Rgb6{0, 0, 0});
  im.palette[1] = {63, 42, 21};
  im.palette[2] = {1, 16, 31};
  im.palette[3] = {0x40 | 10, 0xFF, 0};  // only six bits are a register's
  im.palette[255] = {32, 47, 62};
  const std::string path = dir_ / "a.png";
  ASSERT_TRUE(SavePng(im, path));
  const testing::PngFile r = testing::ReadPng(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.height, 2);
  EXPECT_EQ(r.bitDepth, 8);
  EXPECT_EQ(r.colorType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(r.palette.size(), 256u);
  EXPECT_EQ(r.indices, im.index);
  auto rgb = [&](int i) { return std::tuple{r.palette[i][0], r.palette[i][1], r.palette[i][2]}; };
  EXPECT_EQ(rgb(1), std::tuple(255, 170, 85));
  EXPECT_EQ(rgb(2), std::tuple(4, 65, 125));
  EXPECT_EQ(rgb(3), std::tuple(40, 255, 0));
  EXPECT_EQ(rgb(255), std::tuple(130, 190, 251));
  for (int i = 0; i < 256; ++i)  // 4v + v/16 keeps v = byte / 4
    for (int c = 0; c < 3; ++c) EXPECT_EQ(r.palette[i][c] / 4, im.palette[i][c] & 63);
}

TEST_F(PngFile, TextScreenShotHasSixteenColours) {
  Screen s;
  Put(s, 0, 0, 0xDB, 0x0F);
  const std::string path = dir_ / "t.png";
  ASSERT_TRUE(SavePng(RenderScreen(s), path));
  const testing::PngFile r = testing::ReadPng(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 720);
  EXPECT_EQ(r.height, 400);
  ASSERT_EQ(r.palette.size(), 16u);
  EXPECT_EQ(r.palette[8][0], 85);
  EXPECT_EQ(r.indices[0], 15);
  EXPECT_EQ(r.indices[9], 0);
}

// A shot goes to a file the caller opened: written and closed, or, for an
// image that cannot be saved, refused and closed all the same.
TEST_F(PngFile, AnOpenFileIsWrittenAndClosed) {
  const auto isOpen = [](int fd) { return fcntl(fd, F_GETFD) != -1; };
  Image im;
  im.width = 2;
  im.height = 1;
  im.index = {1, 0};
  im.palette.assign(16, Rgb6{});
  im.palette[1] = {63, 0, 0};
  const std::string path = dir_ / "fd.png";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(SavePng(im, fd));
  EXPECT_FALSE(isOpen(fd));
  const testing::PngFile r = testing::ReadPng(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.indices, im.index);
  EXPECT_EQ(r.palette[1][0], 255);
  im.index.pop_back();  // index and size disagree
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(SavePng(im, fd));
  EXPECT_FALSE(isOpen(fd));
}

TEST_F(PngFile, FailureIsReportedAndLeavesNoFile) {
  Image im;
  im.width = 2;
  im.height = 2;
  im.index = {0, 0, 0, 0};
  im.palette.assign(16, Rgb6{});
  EXPECT_FALSE(SavePng(im, dir_ / "missing/x.png"));
  im.index.pop_back();  // index and size disagree
  EXPECT_FALSE(SavePng(im, dir_ / "y.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "y.png"));
}

// Glyphs of the text font, as bitmaps ('#' ink): the ones taken from
// Debian's console-setup font FullGreek-VGA16 as that file draws them, and
// the two it lacks (► and ◄, bytes 10h and 11h) as drawn for this font:
// solid, seven columns wide, their tip on row 7, the row where the font's →
// and ← run their shaft, so that "═►" points along the double line's middle.
TEST(Font8x16, GlyphsAsDrawnInTheirSource) {
  struct Glyph {
    uint8_t byte;
    const char* what;
    const char* rows[16];
  };
  const Glyph glyphs[] = {
      {0x10, "► drawn for this font", {
          "........", "#.......", "##......", "###.....", "####....", "#####...", "######..", "#######.",
          "######..", "#####...", "####....", "###.....", "##......", "#.......", "........", "........"}},
      {0x11, "◄ drawn for this font", {
          "........", "......#.", ".....##.", "....###.", "...####.", "..#####.", ".######.", "#######.",
          ".######.", "..#####.", "...####.", "....###.", ".....##.", "......#.", "........", "........"}},
      {0x1A, "→ FullGreek", {
          "........", "........", "........", "........", "........", "....##..", ".....##.", "########",
          ".....##.", "....##..", "........", "........", "........", "........", "........", "........"}},
      {0x1E, "▲ FullGreek", {
          "........", "........", "........", "........", "........", "...#....", "..###...", "..###...",
          ".#####..", ".#####..", "#######.", "#######.", "........", "........", "........", "........"}},
      {0x41, "A FullGreek", {
          "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.",
          "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........"}},
      {0x84, "ä FullGreek", {
          "........", "........", ".##.##..", ".##.##..", "........", ".####...", "....##..", ".#####..",
          "##..##..", "##..##..", "##..##..", ".###.##.", "........", "........", "........", "........"}},
      {0xCD, "═ FullGreek", {
          "........", "........", "........", "........", "........", "........", "########", "........",
          "########", "........", "........", "........", "........", "........", "........", "........"}},
      {0xCE, "╬ FullGreek", {
          "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "####.###", "........",
          "####.###", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##."}},
      {0xE1, "ß FullGreek", {
          "........", "........", "..####..", ".##..##.", ".##..##.", ".##..##.", ".##.##..", ".##..##.",
          ".##..##.", ".##..##.", ".##..##.", "###.##..", "........", "........", "........", "........"}},
  };
  for (const Glyph& g : glyphs) {
    for (int y = 0; y < 16; ++y) {
      std::string row;
      for (int x = 0; x < 8; ++x) row += (kFont8x16[g.byte][y] & (0x80 >> x)) ? '#' : '.';
      EXPECT_EQ(row, g.rows[y]) << g.what << ", row " << y;
    }
  }
}

// Code page 437 as its chart shows it, sixteen bytes a row (byte 0 a blank,
// byte 255 the no-break space).
const char* const kCodePageChart[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼", " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno", "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// The chart's code points, byte by byte (its UTF-8 decoded here).
std::vector<char32_t> ChartCodePoints() {
  std::vector<char32_t> out;
  for (const char* row : kCodePageChart) {
    for (const auto* p = reinterpret_cast<const unsigned char*>(row); *p;) {
      const int n = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
      char32_t c = n == 1 ? *p : *p & (0x7F >> n);
      for (int i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
      out.push_back(c);
      p += n;
    }
  }
  return out;
}

TEST(Cp437, EveryByteAsTheChartShowsIt) {
  const std::vector<char32_t> chart = ChartCodePoints();
  ASSERT_EQ(chart.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(static_cast<uint8_t>(b))),
                                          static_cast<uint32_t>(chart[static_cast<size_t>(b)])) << b;
}

// The font against the console fonts it was made from, where they can be
// read (Debian's package console-setup-linux; QUARVEL_CONSOLEFONTS names
// another folder): every byte's glyph is that of the first of FullGreek,
// FullCyrSlav, Uni2, Uni1 and Lat15 (their 16-row VGA fonts) that has its
// code point, but for the blanks (bytes 0, 32, 255) and ► and ◄, which none has.
TEST(Font8x16, EveryGlyphIsTheConsoleFontsWhereItCanBeRead) {
  const char* dir = std::getenv("QUARVEL_CONSOLEFONTS");
  const std::string folder = dir && *dir ? dir : "/usr/share/consolefonts";
  struct Font {
    std::vector<std::array<uint8_t, 16>> glyphs;
    std::map<char32_t, size_t> of;  // code point -> glyph
  };
  std::vector<Font> fonts;
  for (const char* name : {"FullGreek", "FullCyrSlav", "Uni2", "Uni1", "Lat15"}) {
    gzFile f = gzopen((folder + "/" + name + "-VGA16.psf.gz").c_str(), "rb");
    if (!f) GTEST_SKIP() << "no console fonts in " << folder;
    std::vector<uint8_t> d;
    uint8_t buf[4096];
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) d.insert(d.end(), buf, buf + n);
    gzclose(f);
    // PSF1: 36 04, mode, rows; 256 or 512 glyphs; with a table, for each
    // glyph its 16-bit code points up to FFFF (sequences after FFFE).
    ASSERT_GE(d.size(), 4u) << name;
    ASSERT_TRUE(d[0] == 0x36 && d[1] == 0x04 && d[3] == 16 && (d[2] & 2)) << name;
    const size_t count = d[2] & 1 ? 512 : 256;
    ASSERT_GE(d.size(), 4 + count * 16) << name;
    Font font;
    font.glyphs.resize(count);
    for (size_t g = 0; g < count; ++g) std::copy_n(&d[4 + g * 16], 16, font.glyphs[g].begin());
    bool sequence = false;
    for (size_t p = 4 + count * 16, g = 0; p + 1 < d.size() && g < count; p += 2) {
      const char32_t u = d[p] | d[p + 1] << 8;
      if (u == 0xFFFF) {
        ++g, sequence = false;
      } else if (u == 0xFFFE) {
        sequence = true;
      } else if (!sequence) {
        font.of.emplace(u, g);
      }
    }
    fonts.push_back(std::move(font));
  }
  const std::vector<char32_t> chart = ChartCodePoints();
  ASSERT_EQ(chart.size(), 256u);
  int compared = 0;
  for (int b = 0; b < 256; ++b) {
    if (b == 0 || b == 32 || b == 255 || b == 0x10 || b == 0x11) continue;
    for (const Font& font : fonts) {
      const auto it = font.of.find(chart[static_cast<size_t>(b)]);
      if (it == font.of.end()) continue;
      const std::array<uint8_t, 16>& want = font.glyphs[it->second];
      EXPECT_TRUE(std::equal(want.begin(), want.end(), kFont8x16[b])) << "byte " << b;
      ++compared;
      break;
    }
  }
  EXPECT_EQ(compared, 251) << "every byte but the blanks and the two drawn by hand";
}

TEST(TextDump, RowsOfGlyphsAsUtf8) {
  Screen s;
  Put(s, 0, 0, 16, 0x07);
  Put(s, 1, 0, 'H', 0x07);
  Put(s, 2, 0, 132, 0x07);   // ä
  Put(s, 79, 24, 205, 0x07);  // ═
  const std::string dump = TextDump(s);
  const std::string blank(80, ' ');
  std::string expected = "►Hä" + std::string(77, ' ') + "\n";
  for (int r = 1; r < 24; ++r) expected += blank + "\n";
  expected += std::string(79, ' ') + "═\n";
  EXPECT_EQ(dump, expected);
}

TEST(Cp437, EveryGlyphRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    const auto back = Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(1), U'☺');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(128), U'Ç');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
  EXPECT_EQ(Cp437FromUnicode(U'ä'), 132);
  EXPECT_EQ(Cp437FromUnicode(U'ß'), 225);
  EXPECT_EQ(Cp437FromUnicode(U'€'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'\x1b'), std::nullopt);  // control characters are not glyphs
}

TEST(Cp437, Utf8Encodings) {
  EXPECT_EQ(Utf8(U'A'), "A");
  EXPECT_EQ(Utf8(U'ä'), "\xC3\xA4");
  EXPECT_EQ(Utf8(U'►'), "\xE2\x96\xBA");
  EXPECT_EQ(Utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8(0xD800), "\xEF\xBF\xBD");  // a lone surrogate is not a character
}

}  // namespace
}  // namespace pc
