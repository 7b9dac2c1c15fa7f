#!/usr/bin/env python3
"""Mutation testing of C++ sources: small faults planted one at a time.

Each mutant changes one line of one source file (an operator swapped, a
constant moved by one, a condition negated, a statement deleted), is built in
a build folder of its own and run against the tests that cover that file. A
mutant the tests pass is a survivor: either a fault no test catches, or an
equivalent mutant (one that changes nothing a program does).

Usage (through tools/mutate.sh): mutate.py [options] FILE...
"""
import argparse
import hashlib
import os
import random
import resource
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Which tests cover a source, and the targets they need built: a ctest -R
# pattern (the GoogleTest suites that reach the file) and the executables
# (the test binary, and any program it runs that its CMake dependencies do
# not already build: pc_tests brings diashow and palshow, NAME_tests brings
# NAME). A file not listed here needs --tests and --targets.
TESTS = {
    "pc/devices/processor.cpp": (r"^(Pace|FraktalPace|Machine)\.", ["pc_tests", "fraktal_tests", "fraktal"]),
    "pc/seam/config.cpp": (r"^(Settings|SettingsFile|CommandLine)\.", ["pc_tests", "fraktal", "palshow", "diashow", "unkraut", "ringe"]),
    "pc/devices/keys_out.cpp": (r"^(KeysOut|Pause|Keys|KeyScript)\.", ["pc_tests"]),
    "quarvel/files.cpp": (r"^(Quarvel|Render|Frompng|Topng|Slides|Gallery)\.", ["quarvel_tests", "quarvel"]),
    "pc/monitor/render.cpp": (r"^(RenderText|RenderGraphics|TextDump|Monitor|PngFile|Video)\.", ["pc_tests"]),
    "pc/software/graph/draw.cpp": (r"^Graph", ["pc_tests"]),
    "palshow/palette_ops.cpp": (r"^(PaletteOps|PalshowReplay|Viewer|PalshowProgram)\.", ["palshow_tests", "palshow"]),
    "fraktal/kernels/certified_lanes.h": (r"^(Certified|Escape)", ["fraktal_tests"]),
}

# ---------------------------------------------------------------- tokens

PUNCT = sorted(
    "<<= >>= <=> ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= :: "
    "+ - * / % < > = ! ~ & | ^ ? : ; , . ( ) [ ] { } #".split(),
    key=len,
    reverse=True,
)
TOKEN = re.compile(
    r"""(?P<ws>[ \t]+)
      | (?P<comment>//.*)
      | (?P<num>\.?\d(?:[eEpP][+-]|[\w.'])*)
      | (?P<raw>R"(?P<delim>[^(\s]*)\()
      | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\])*")
      | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\])*')
      | (?P<id>[A-Za-z_]\w*)
      | (?P<punct>"""
    + "|".join(re.escape(p) for p in PUNCT)
    + r""")
      | (?P<other>.)""",
    re.X,
)


class Tok:
    __slots__ = ("kind", "text", "col")

    def __init__(self, kind, text, col):
        self.kind, self.text, self.col = kind, text, col


def tokenize(lines):
    """Code tokens of each line; comments, strings, characters and
    preprocessor lines give none (so nothing in them is mutated)."""
    out = []
    in_block = False  # inside /* */
    raw_end = None  # inside a raw string, its end
    for line in lines:
        line = line.rstrip("\r\n")
        toks = []
        i = 0
        if not in_block and raw_end is None and line.lstrip().startswith("#"):
            out.append(toks)
            continue
        while i < len(line):
            if in_block:
                j = line.find("*/", i)
                if j < 0:
                    i = len(line)
                else:
                    in_block, i = False, j + 2
                continue
            if raw_end is not None:
                j = line.find(raw_end, i)
                if j < 0:
                    i = len(line)
                else:
                    i, raw_end = j + len(raw_end), None
                continue
            if line.startswith("/*", i):
                in_block, i = True, i + 2
                continue
            m = TOKEN.match(line, i)
            kind = m.lastgroup if m.lastgroup != "delim" else "raw"
            if kind == "raw":
                raw_end = ")" + m.group("delim") + '"'
            elif kind not in ("ws", "comment", "str", "chr") and m.group(kind).strip():
                toks.append(Tok(kind, m.group(kind), i))
            i = m.end()
            if kind == "comment":
                break
        out.append(toks)
    return out


# -------------------------------------------------------------- mutants

# Binary operators, mutated only where spaced on both sides (the formatting
# of this code base), which tells a - b from -b, a * b from T* p, a < b from
# vector<int>, a & b from T& r.
BINARY = {
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["/"],
    "<": ["<=", ">"], "<=": ["<", ">"], ">": [">=", "<"], ">=": [">", "<"],
    "==": ["!="], "!=": ["=="], "&&": ["||"], "||": ["&&"],
    "&": ["|", "^"], "|": ["&", "^"], "^": ["|", "&"], "<<": [">>"], ">>": ["<<"],
    "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="], "|=": ["&="], "&=": ["|="], "^=": ["|="],
    "<<=": [">>="], ">>=": ["<<="],
}
DECL_START = set(
    "const constexpr static auto int unsigned signed long short char bool double float void size_t "
    "uint8_t uint16_t uint32_t uint64_t int8_t int16_t int32_t int64_t struct class enum using typedef "
    "namespace template return case default public private protected friend virtual explicit inline".split()
)
INT = re.compile(r"^(0[xX][0-9A-Fa-f']+|0|[1-9][0-9']*)([uUlLzZ]*)$")


def spaced(line, tok):
    before = tok.col > 0 and line[tok.col - 1] == " "
    end = tok.col + len(tok.text)
    after = end < len(line) and line[end] == " "
    return before and after


def replace(line, tok, text):
    return line[: tok.col] + text + line[tok.col + len(tok.text) :]


def looks_like_declaration(toks):
    """Whether a statement declares something (deleting it would not build)."""
    if toks[0].text in DECL_START:
        return True
    for a, b in zip(toks, toks[1:]):
        if b.text in ("=", "(", "{", ";", "+=", "-=", "|=", "&=", "*=", "/=", "<<", ">>"):
            return False
        if a.kind == "id" and b.kind == "id":  # Type name
            return True
        if a.text in (">", "*", "&", "&&") and b.kind == "id":  # Type* name, vector<T> name
            return True
    return False


def mutants_of_line(lines, toks_by_line, n):
    line = lines[n]
    toks = toks_by_line[n]
    found = []

    def add(text, what):
        if text != line:
            found.append((n, text, what))

    for k, t in enumerate(toks):
        if t.kind == "punct":
            if t.text in ("<<", ">>") and ('"' in line or "std::c" in line):
                pass  # a stream's operator: the swap does not build
            elif t.text in ("+", "+=") and '"' in line:
                pass  # most likely strings joined: the swap does not build
            elif t.text in BINARY and spaced(line, t):
                for r in BINARY[t.text]:
                    add(replace(line, t, r), f"{t.text} -> {r}")
            elif t.text == "!" and k + 1 < len(toks):
                add(replace(line, t, ""), "! dropped")
            elif t.text in ("++", "--"):
                r = "--" if t.text == "++" else "++"
                add(replace(line, t, r), f"{t.text} -> {r}")
        elif t.kind == "id" and t.text in ("true", "false"):
            r = "false" if t.text == "true" else "true"
            add(replace(line, t, r), f"{t.text} -> {r}")
        elif t.kind == "num":
            m = INT.match(t.text)
            if m:
                digits, suffix = m.group(1).replace("'", ""), m.group(2)
                value = int(digits, 0)
                hexa = digits[:2].lower() == "0x"
                fmt = (lambda v: hex(v)) if hexa else str
                for v in sorted({value + 1, value - 1, 0} - {value}):
                    if v >= 0:
                        add(replace(line, t, fmt(v) + suffix), f"{t.text} -> {fmt(v) + suffix}")
        # A condition negated: if (...) and while (...) on one line.
        if t.kind == "id" and t.text in ("if", "while") and k + 1 < len(toks) and toks[k + 1].text == "(":
            depth = 0
            for close in toks[k + 1 :]:
                depth += close.text == "("
                depth -= close.text == ")"
                if depth == 0:
                    open_ = toks[k + 1]
                    inner = line[open_.col + 1 : close.col]
                    add(line[: open_.col + 1] + "!(" + inner + ")" + line[close.col :], f"{t.text} condition negated")
                    break
    # A whole statement deleted: one that starts and ends on this line and
    # declares nothing.
    if toks and toks[-1].text == ";" and not looks_like_declaration(toks):
        prev = next((toks_by_line[p] for p in range(n - 1, -1, -1) if toks_by_line[p]), None)
        header = prev is not None and prev[-1].text == ")" and prev[0].text in ("if", "for", "while", "else", "}")
        starts_here = prev is None or prev[-1].text in (";", "{", "}", ":") or header
        if starts_here and toks[0].text not in ("}", "else", "for", "if", "while"):
            # (an empty statement where the line is the body of an if or a loop)
            add(line[: toks[0].col] + (";" if header else "") + "\n", "statement deleted")
    return found


def generate(path):
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    toks = tokenize(lines)
    seen = set()
    out = []
    for n in range(len(lines)):
        for m in mutants_of_line(lines, toks, n):
            if (m[0], m[1]) not in seen:
                seen.add((m[0], m[1]))
                out.append(m)
    return lines, out


# --------------------------------------------------------------- running


def source_files():
    listed = subprocess.run(
        ["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True,
    ).stdout.split(b"\0")
    return [p.decode() for p in listed if p and not p.startswith((b"build", b"tests/web/node_modules"))]


def sync_copy(src_dir):
    """The work copy of the sources, updated where they differ (a copied
    file gets a fresh time, so the build sees the change)."""
    changed = 0
    for rel in source_files():
        a = os.path.join(ROOT, rel)
        b = os.path.join(src_dir, rel)
        if os.path.islink(a) or not os.path.isfile(a):
            continue
        with open(a, "rb") as f:
            data = f.read()
        if os.path.isfile(b):
            with open(b, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(b), exist_ok=True)
        with open(b, "wb") as f:
            f.write(data)
        shutil.copymode(a, b)
        changed += 1
    return changed


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def objects_of(build_dir, rel):
    """The object files built from a source (one per target that compiles it)."""
    found = []
    name = os.path.basename(rel) + ".o"
    for dirpath, _, files in os.walk(build_dir):
        if name in files and ".dir" in dirpath:
            full = os.path.join(dirpath, name)
            inner = os.path.relpath(full, build_dir)
            head, _, tail = inner.partition("/CMakeFiles/")
            tail = tail.split(".dir/", 1)[-1][: -len(".o")]
            if (head == "." or rel.startswith(head + "/")) and rel.endswith(tail):
                found.append(full)
    return sorted(found)


def digest(paths):
    h = hashlib.sha256()
    for p in paths:
        with open(p, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


# A mutant's tests may write without end (a loop whose count no longer
# grows): each file they write is held to this size, and their temporary
# files go to a folder of their own that is emptied after every run, so that
# a run of mutants cannot fill the disk. Above 8 GiB: quarvel's tests make a
# sparse file of that size (refused by its size, never written).
kTestFileLimit = 10 << 30


def limit_files():
    resource.setrlimit(resource.RLIMIT_FSIZE, (kTestFileLimit, kTestFileLimit))


def run(cmd, timeout, scratch=None):
    """Runs a command in a process group of its own; past the timeout the
    whole group is killed (ctest's --timeout gives way to the tests' own
    TIMEOUT, and a killed ctest would leave its tests running). With scratch,
    the command's TMPDIR is that folder, made empty before and removed after,
    and its files are held to kTestFileLimit."""
    env = None
    if scratch:
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        env = dict(os.environ, TMPDIR=scratch)
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True, env=env,
                         preexec_fn=limit_files if scratch else None)
    try:
        out, _ = p.communicate(timeout=timeout)
        return p.returncode, out.decode(errors="replace")
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return None, out.decode(errors="replace")
    except BaseException:
        os.killpg(p.pid, signal.SIGKILL)
        raise
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="+", help="C++ sources, relative to the repository")
    ap.add_argument("--dir", default=os.path.join(ROOT, "build-mutate"), help="work folder (sources and build)")
    ap.add_argument("--max", type=int, default=0, help="mutants per file at most, a random sample (0: all)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the sample")
    ap.add_argument("--timeout", type=float, default=0, help="seconds a mutant's tests may take (default: 5x the unmutated run + 20)")
    ap.add_argument("--tests", help="ctest -R pattern, for a file not in the table")
    ap.add_argument("--targets", help="targets to build, comma-separated, for a file not in the table")
    ap.add_argument("--lines", help="only the mutants of these lines, FROM-TO")
    ap.add_argument("--list", action="store_true", help="only list the mutants")
    ap.add_argument("-j", "--jobs", type=int, default=max(1, min(8, os.cpu_count() or 1)), help="build and test jobs")
    args = ap.parse_args()
    # A stop restores the file under test (the finally below) and ends the tests it runs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    plan = []
    for f in args.files:
        rel = os.path.relpath(os.path.abspath(f), ROOT)
        if not os.path.isfile(os.path.join(ROOT, rel)):
            sys.exit(f"mutate: no such file: {f}")
        if args.tests and args.targets:
            tests, targets = args.tests, args.targets.split(",")
        elif rel in TESTS:
            tests, targets = TESTS[rel]
        else:
            sys.exit(f"mutate: no tests known for {rel}: add it to TESTS in tools/mutate.py, or give --tests and --targets")
        lines, mutants = generate(os.path.join(ROOT, rel))
        if args.lines:
            first, _, last = args.lines.partition("-")
            mutants = [m for m in mutants if int(first) <= m[0] + 1 <= int(last or first)]
        total = len(mutants)
        # In random order, so that a run stopped early has tried a fair sample.
        mutants = random.Random(f"{args.seed}:{rel}").sample(mutants, min(total, args.max or total))
        plan.append((rel, tests, targets, lines, mutants, total))

    if args.list:
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        for rel, tests, targets, lines, mutants, total in plan:
            print(f"{rel}: {len(mutants)} of {total} mutants, tests -R '{tests}'")
            for n, text, what in mutants:
                print(f"  {rel}:{n + 1}: {what}: {text.strip() or '(deleted)'}")
        return 0

    src_dir = os.path.join(args.dir, "src")
    build_dir = os.path.join(args.dir, "build")
    scratch = os.path.abspath(os.path.join(args.dir, "tmp"))
    os.makedirs(src_dir, exist_ok=True)
    sync_copy(src_dir)
    if not os.path.isfile(os.path.join(build_dir, "build.ninja")):
        print(f"mutate: configuring {build_dir}", flush=True)
        rc, out = run(["cmake", "-S", src_dir, "-B", build_dir, "-G", "Ninja", "-DBUILD_TESTING=ON",
                       "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"], None)
        if rc != 0:
            print(out)
            sys.exit("mutate: cmake failed (tools/install-deps.sh installs what the build needs)")

    grand = {"killed": 0, "timed out": 0, "survived": 0, "same code": 0, "no build": 0}
    for rel, tests, targets, lines, mutants, total in plan:
        original = "".join(lines)
        path = os.path.join(src_dir, rel)
        write(path, original)
        start = time.time()
        rc, out = run(["ninja", "-C", build_dir, f"-j{args.jobs}"] + targets, None)
        if rc != 0:
            print(out[-3000:])
            sys.exit(f"mutate: the unmutated build of {' '.join(targets)} fails")
        objects = objects_of(build_dir, rel) if rel.endswith((".cpp", ".cc")) else []
        base_digest = digest(objects) if objects else None
        t0 = time.time()
        ctest = ["ctest", "--test-dir", build_dir, "-R", tests, "-j", str(args.jobs), "--stop-on-failure"]
        rc, out = run(ctest + ["--timeout", "600"], None, scratch)
        base_time = time.time() - t0
        if rc != 0 or "No tests were found" in out:
            print(out[-3000:])
            sys.exit(f"mutate: the unmutated tests of {rel} (-R '{tests}') fail or are missing")
        limit = args.timeout or 5 * base_time + 20
        print(f"\n== {rel}: {len(mutants)} of {total} mutants; tests -R '{tests}' "
              f"({base_time:.1f} s unmutated, {limit:.0f} s a mutant at most)", flush=True)
        tally = {"killed": 0, "timed out": 0, "survived": 0, "same code": 0, "no build": 0}
        survivors = []
        try:
            for i, (n, text, what) in enumerate(mutants, 1):
                mutated = lines[:n] + [text] + lines[n + 1 :]
                write(path, "".join(mutated))
                rc, out = run(["ninja", "-C", build_dir, f"-j{args.jobs}"] + targets, 900)
                if rc != 0:
                    verdict = "no build"
                elif base_digest and digest(objects) == base_digest:
                    verdict = "same code"  # the compiler made the same object: equivalent for certain
                else:
                    rc, out = run(ctest + ["--timeout", str(int(limit))], limit, scratch)
                    verdict = "survived" if rc == 0 else "killed" if rc is not None else "timed out"
                tally[verdict] += 1
                shown = text.strip() or "(deleted)"
                if verdict == "survived":
                    survivors.append(f"{rel}:{n + 1}: {what}: {shown}")
                print(f"  [{i}/{len(mutants)}] {verdict:9} {rel}:{n + 1}: {what}", flush=True)
        finally:
            write(path, original)  # a fresh time, so the next build takes the original again
        took = time.time() - start
        print(f"\n-- {rel}: survivors ({len(survivors)}):")
        for s in sorted(survivors, key=lambda s: int(s.split(":")[1])):
            print("  " + s)
        run_count = len(mutants) - tally["no build"]
        caught = tally["killed"] + tally["timed out"]
        print(f"-- {rel}: {len(mutants)} mutants run in {took / 60:.1f} min: {caught} killed "
              f"({tally['timed out']} of them by the timeout), "
              f"{tally['survived']} survived, {tally['same code']} same object code (equivalent), "
              f"{tally['no build']} did not build; killed {caught} of {run_count - tally['same code']} "
              f"that built and changed the code", flush=True)
        for k in grand:
            grand[k] += tally[k]
    if len(plan) > 1:
        print(f"\n== all: {grand['killed'] + grand['timed out']} killed, {grand['survived']} survived, "
              f"{grand['same code']} same object code, {grand['no build']} did not build")
    # Leave the build matching the sources.
    run(["ninja", "-C", build_dir, f"-j{args.jobs}"] + sorted({t for p in plan for t in p[2]}), None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
