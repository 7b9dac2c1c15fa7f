#!/usr/bin/env bash
# Installs a build into an empty prefix and runs the installed programs from
# another folder, headless; checks that they find the window module from
# their own location (also after the tree is moved) and that the manual
# pages open. Usage: tests/install/install_test.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
programs=(fraktal palshow diashow unkraut ringe)
for f in "${programs[@]/#/bin/}" bin/quarvel bin/quarvel-desktop lib/quarvel/libpc_window.so share/doc/quarvel/README.md \
         share/doc/quarvel/LICENSE share/man/man1/quarvel.1 "${programs[@]/#/share/man/man1/}"; do
  [[ $f == share/man/man1/* && $f != *.1 ]] && f=$f.1
  [[ -e $prefix/$f ]] || fail "$f was not installed"
done

mkdir "$tmp/work"
cd "$tmp/work"
run() {  # run KEYS PROGRAM ARGS...: headless, without a display
  local keys=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY PC_DISPLAY=headless PC_KEYS="$keys" "$@" </dev/null
}
run x "$prefix/bin/fraktal" || fail "fraktal ended with $?"
[[ $(stat -c %s X) == 787200 ]] || fail "fraktal wrote no picture file"
"$prefix/bin/quarvel" render -o Y >/dev/null 2>&1 || fail "quarvel render failed"
cmp -s X Y || fail "quarvel render differs from fraktal's file"
"$prefix/bin/quarvel" slides X || fail "quarvel slides failed"
run 'xa<esc>' "$prefix/bin/diashow" || fail "diashow ended with $?"
run 'x<esc>' "$prefix/bin/palshow" X || fail "palshow ended with $?"
run '<esc>' "$prefix/bin/unkraut" || fail "unkraut ended with $?"
run x "$prefix/bin/ringe" || fail "ringe ended with $?"
for p in "${programs[@]}"; do
  "$prefix/bin/$p" --help | grep '^Keys:' >/dev/null || fail "$p --help"
  "$prefix/bin/$p" --version | grep "^$p " >/dev/null || fail "$p --version"
done

# Asked for a window where there is no display, a program that found its
# window module says so; one that did not says the module cannot be loaded.
window_check() {
  local out rc=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY PC_DISPLAY=window "$1/bin/ringe" 2>&1 </dev/null) || rc=$?
  [[ $rc == 4 ]] || fail "ringe asked for a window ended with $rc: $out"
  [[ $out != *"cannot be loaded"* ]] || fail "the window module was not found: $out"
}
window_check "$prefix"
# In a real window, where a virtual X server is at hand. Under the address
# sanitizer, leaks are not looked for here: SDL's D-Bus connection is never
# freed, which is libdbus's and not this program's.
if command -v xvfb-run >/dev/null; then
  timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" env PC_DISPLAY=window PC_KEYS=x PC_UPLOAD_MS=0 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$prefix/bin/ringe" </dev/null >/dev/null 2>&1 || fail "ringe in a window ended with $?"
fi

# The desktop's side: a launcher, metadata and icons per program; the
# launcher's run gets drive C: in the user's data folder, made when missing,
# so fraktal's X is where palshow finds it.
for p in "${programs[@]}"; do
  id=io.github.quarvel.$p
  for f in share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
           share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/$id.png \
           share/icons/hicolor/scalable/apps/$id.svg; do
    [[ -e $prefix/$f ]] || fail "$f was not installed"
  done
  grep -Eq "^Exec=quarvel-desktop $p( %f)?\$" "$prefix/share/applications/$id.desktop" ||
    fail "$id.desktop does not start $p through the launcher"
  grep -q "^StartupWMClass=$id\$" "$prefix/share/applications/$id.desktop" ||
    fail "$id.desktop does not name its window's class $id"
done
[[ -e $prefix/share/mime/packages/io.github.quarvel.xml ]] || fail "the file types were not installed"
home=$tmp/home
mkdir "$home"
launch() {  # launch KEYS PROGRAM: as the menu starts it, headless, with a trace
  (cd / && env -u XDG_DATA_HOME HOME="$home" PC_DISPLAY=headless PC_KEYS="$1" PC_TRACE="$tmp/trace" \
    "$prefix/bin/quarvel-desktop" "$2" </dev/null)
}
# The first start gives drive C: fraktal's X and the sample slides.
launch 'x<esc>' palshow || fail "palshow from the launcher ended with $?"
grep -q '^open .*X read .*-> ok' "$tmp/trace" || fail "palshow's first start did not open a sample X: $(grep '^open' "$tmp/trace")"
launch 'xa<esc>' diashow || fail "diashow from the launcher ended with $?"
for f in mandl00v.SCR mandl00v.PAL; do
  grep -q "^open .*$f read .*-> ok" "$tmp/trace" || fail "diashow's start did not open a sample $f: $(grep '^open' "$tmp/trace")"
done
rm "$home/.local/share/quarvel/C/X"
launch x fraktal || fail "fraktal from the launcher ended with $?"
[[ $(stat -c %s "$home/.local/share/quarvel/C/X") == 787200 ]] || fail "the launcher's fraktal left no X in ~/.local/share/quarvel/C"
launch 'x<esc>' palshow || fail "palshow from the launcher ended with $?"
grep -q '^open .*X read .*-> ok' "$tmp/trace" || fail "palshow from the launcher did not open X: $(grep '^open' "$tmp/trace")"
"$prefix/bin/quarvel-desktop" --help | grep -q '^Usage: quarvel-desktop' || fail "quarvel-desktop --help"
rc=0
"$prefix/bin/quarvel-desktop" nosuch 2>/dev/null || rc=$?
[[ $rc == 2 ]] || fail "the launcher took an unknown program (exit $rc)"

mv "$prefix" "$tmp/moved"
window_check "$tmp/moved"

if command -v man >/dev/null; then
  for page in quarvel quarvel-desktop "${programs[@]}"; do
    MANWIDTH=80 man -l "$tmp/moved/share/man/man1/$page.1" 2>/dev/null | grep '^NAME' >/dev/null || fail "man -l $page.1"
  done
  # The settings' page names every setting of the README's table.
  text=$(MANWIDTH=80 man -l "$tmp/moved/share/man/man7/quarvel-settings.7" 2>/dev/null)
  for want in NAME PC_DISPLAY PC_DRIVE_C PC_SCALE PC_VIDEO pc.conf; do
    [[ $text == *"$want"* ]] || fail "man quarvel-settings does not say $want"
  done
  # The programs' pages name the window's keys and where the README is.
  for page in "${programs[@]}"; do
    text=$(MANWIDTH=80 man -l "$tmp/moved/share/man/man1/$page.1" 2>/dev/null)
    for want in Ctrl+F5 Ctrl+Alt+F5 Alt+Enter Ctrl+F8 Ctrl+Pause pc.conf quarvel-settings /share/doc/quarvel/README.md; do
      [[ $text == *"$want"* ]] || fail "man $page does not say $want"
    done
  done
fi
echo "install test: passed"
