#!/usr/bin/env bash
# quarvel-desktop's folder for drive C: (from XDG_DATA_HOME and HOME as the
# XDG base directories have them) and its failures: one line of its own, and
# from the menu (no terminal) a notification or a window as well; the sample
# files of the first start and palshow's file from the file manager, none of
# them ever over a user's file.
# Usage: launcher_test.sh LAUNCHER QUARVEL
set -euo pipefail
launcher=$(readlink -f "$1")
quarvel=$(readlink -f "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
bad() { echo "launcher test: $*" >&2; failures=$((failures + 1)); }

# The launcher beside a stand-in palshow that tells where it ran, with a PATH
# of only the tools it needs; notify and window are folders of stand-ins for
# notify-send and xmessage that tell what they were asked to show.
mkdir "$tmp/bin" "$tmp/tools" "$tmp/notify" "$tmp/window" "$tmp/cwd" "$tmp/home"
cp "$launcher" "$tmp/bin/quarvel-desktop"
printf '#!/bin/sh\n{ pwd; printf "[%%s]" "$@"; } >"%s/ran"\n' "$tmp" >"$tmp/bin/palshow"
for t in mkdir dirname readlink sed find head od tr cut basename mktemp ln rm; do ln -s "$(command -v "$t")" "$tmp/tools/$t"; done
printf '#!/bin/sh\nprintf "[%%s]" notify-send "$@" >"%s/shown"\n' "$tmp" >"$tmp/notify/notify-send"
printf '#!/bin/sh\nprintf "[%%s]" xmessage "$@" >"%s/shown"\n' "$tmp" >"$tmp/window/xmessage"
chmod +x "$tmp/bin/"* "$tmp/notify/"* "$tmp/window/"*
: >"$tmp/afile"
mkdir "$tmp/filehome"
: >"$tmp/filehome/.local"

# launch HOME XDG_DATA_HOME [PATH-FOLDER]: as the menu starts it, from the
# folder cwd, standard error in err; "-" for XDG_DATA_HOME leaves it unset.
launch() {
  rm -f "$tmp/ran" "$tmp/shown"
  local env=(PATH="$tmp/tools${3:+:$3}" HOME="$1")
  [[ $2 == - ]] || env+=(XDG_DATA_HOME="$2")
  code=0
  (cd "$tmp/cwd" && env -i "${env[@]}" "$tmp/bin/quarvel-desktop" palshow </dev/null >/dev/null 2>"$tmp/err") || code=$?
}

# Where palshow runs. An empty or relative XDG_DATA_HOME is not used.
while IFS='|' read -r home xdg folder; do
  launch "$home" "$xdg"
  ran=$(head -n 1 "$tmp/ran" 2>/dev/null || echo "(did not run: $(cat "$tmp/err"))")
  [[ $code == 0 && $ran == "$folder" ]] || bad "HOME=$home XDG_DATA_HOME=$xdg: palshow in $ran (exit $code), not $folder"
  [[ -z $(ls -A "$tmp/cwd") ]] || bad "HOME=$home XDG_DATA_HOME=$xdg: made $(ls -A "$tmp/cwd") in the current folder"
done <<END
$tmp/home|-|$tmp/home/.local/share/quarvel/C
$tmp/home||$tmp/home/.local/share/quarvel/C
$tmp/home|data|$tmp/home/.local/share/quarvel/C
$tmp/home|-p|$tmp/home/.local/share/quarvel/C
|$tmp/data|$tmp/data/quarvel/C
home|$tmp/data|$tmp/data/quarvel/C
END

# Failures: exit 1, one line of the launcher's own, palshow not started,
# nothing made in the current folder.
while IFS='|' read -r home xdg line; do
  launch "$home" "$xdg"
  [[ $code == 1 ]] || bad "HOME=$home XDG_DATA_HOME=$xdg: exit $code, not 1"
  [[ $(cat "$tmp/err") == "$line" ]] || bad "HOME=$home XDG_DATA_HOME=$xdg: said \"$(cat "$tmp/err")\", not \"$line\""
  [[ ! -e $tmp/ran ]] || bad "HOME=$home XDG_DATA_HOME=$xdg: palshow was started"
  [[ -z $(ls -A "$tmp/cwd") ]] || bad "HOME=$home XDG_DATA_HOME=$xdg: made $(ls -A "$tmp/cwd") in the current folder"
done <<END
|-|quarvel-desktop: cannot start palshow: no folder for drive C: (HOME is "", not an absolute path, and XDG_DATA_HOME names none)
home||quarvel-desktop: cannot start palshow: no folder for drive C: (HOME is "home", not an absolute path, and XDG_DATA_HOME names none)
$tmp/filehome|-|quarvel-desktop: cannot start palshow: cannot make drive C:'s folder $tmp/filehome/.local/share/quarvel/C (Not a directory)
$tmp/home|$tmp/afile|quarvel-desktop: cannot start palshow: cannot make drive C:'s folder $tmp/afile/quarvel/C (Not a directory)
END

# Started without a terminal, a failure is shown: by notify-send where there
# is one (its body as text, not markup), else in a window.
expected_body='cannot start palshow: no folder for drive C: (HOME is "&lt;b&gt;&amp;", not an absolute path, and XDG_DATA_HOME names none)'
launch '<b>&' - "$tmp/notify:$tmp/window"
shown=$(cat "$tmp/shown" 2>/dev/null || true)
[[ $shown == "[notify-send]"*"[quarvel-desktop][$expected_body]" ]] || bad "notify-send was asked to show: $shown"
launch '' - "$tmp/window"
for _ in $(seq 50); do [[ -s $tmp/shown ]] && break; sleep 0.1; done  # the window is left open in the background
shown=$(cat "$tmp/shown" 2>/dev/null || true)
[[ $shown == "[xmessage]"*"[$(cat "$tmp/err")]" ]] || bad "xmessage was asked to show: $shown"
# On a terminal the line is enough.
if command -v script >/dev/null; then
  rm -f "$tmp/shown"
  printf '#!/bin/sh\ncd "%s/cwd" && exec env -i PATH="%s/tools:%s/notify" HOME= "%s/bin/quarvel-desktop" palshow\n' \
    "$tmp" "$tmp" "$tmp" "$tmp" >"$tmp/on-a-terminal"
  chmod +x "$tmp/on-a-terminal"
  script -qec "$tmp/on-a-terminal" /dev/null </dev/null >/dev/null 2>&1 || true
  [[ ! -e $tmp/shown ]] || bad "on a terminal, notify-send was asked to show: $(cat "$tmp/shown")"
fi

# --- with quarvel beside it: sample files and palshow's file ---
ln -s "$quarvel" "$tmp/bin/quarvel"
home=$tmp/qhome
drive=$home/.local/share/quarvel/C
sum() { sha256sum "$1" 2>/dev/null | cut -c 1-64; }
# start ARGS...: palshow from the menu, from the folder cwd.
start() {
  rm -f "$tmp/ran"
  code=0
  (cd "$tmp/cwd" && env -i PATH="$tmp/tools" HOME="$home" "$tmp/bin/quarvel-desktop" palshow "$@" \
    </dev/null >/dev/null 2>"$tmp/err") || code=$?
}
# fraktal's own X (as the package's build check has it), and the sample slides:
# its pixels (after its palette of 768 bytes) and nine palettes (its own, n five times, c, 0, i), 768 bytes each.
x_sum=7748bfbd4911aef617cd87751608ce7852640b64f61c13a6de523fcc6df294fd

# The first start makes the samples.
start
[[ $code == 0 && -e $tmp/ran ]] || bad "first start: exit $code, palshow ran: $(cat "$tmp/ran" 2>/dev/null)"
[[ $(sum "$drive/X") == "$x_sum" ]] || bad "first start: drive C: has no X of fraktal's (sha256 $(sum "$drive/X"))"
[[ $(sum "$drive/mandl00v.SCR") == "$(tail -c 786432 "$drive/X" | sha256sum | cut -c 1-64)" ]] ||
  bad "first start: mandl00v.SCR is not X's pixels"
[[ $(stat -c %s "$drive/mandl00v.PAL" 2>/dev/null) == 6912 ]] || bad "first start: mandl00v.PAL is not nine palettes"
[[ $(ls -A "$drive") == $'X\nmandl00v.PAL\nmandl00v.SCR' ]] || bad "first start: drive C: holds $(ls -A "$drive" | tr '\n' ' ')"
# Once only: a sample the user removed is not made again.
rm "$drive/X"
start
[[ ! -e $drive/X ]] || bad "second start: X made again after the user removed it"

# A drive C: of the user's own: files of the samples' names, in any case,
# stay as they are, and the slides are made only as a pair.
rm -rf "$home"
mkdir -p "$drive"
echo mine >"$drive/x"
echo mine >"$drive/MANDL00V.pal"
start
[[ $(ls -A "$drive") == $'MANDL00V.pal\nx' && $(cat "$drive/x" "$drive/MANDL00V.pal") == $'mine\nmine' ]] ||
  bad "user's drive C:: now holds $(ls -A "$drive" | tr '\n' ' ')"

# palshow FILE. A PNG (by its bytes, whatever its name) becomes a picture
# file on drive C: under a name from the image's, never over one there; the
# picture is what quarvel frompng makes of it.
"$quarvel" render --view 3 --png "$tmp/cwd/my photo.png" >/dev/null
cp "$tmp/cwd/my photo.png" "$tmp/png-named.dat"
"$quarvel" frompng "$tmp/cwd/my photo.png" -o "$tmp/expected" >/dev/null
echo mine >"$drive/MYPHOTO.pic"
printf 'not a picture' >"$tmp/cwd/fake.png"
head -c 200 "$tmp/cwd/my photo.png" >"$tmp/cwd/cut.png"
while IFS='|' read -r arg want_code want_arg drive_file; do
  start "$arg"
  got=$(sed -n 2p "$tmp/ran" 2>/dev/null || true)
  [[ $code == "$want_code" && $got == "$want_arg" ]] ||
    bad "palshow \"$arg\": exit $code, palshow given $got (not $want_code, $want_arg): $(cat "$tmp/err")"
  [[ -z $drive_file || $(sum "$drive/$drive_file") == "$(sum "$tmp/expected")" ]] ||
    bad "palshow \"$arg\": $drive_file on drive C: is not frompng's picture of it"
done <<END
my photo.png|0|[$drive/MYPHOTO1.PIC]|MYPHOTO1.PIC
$tmp/cwd/my photo.png|0|[$drive/MYPHOTO2.PIC]|MYPHOTO2.PIC
$tmp/png-named.dat|0|[$drive/PNGNAMED.PIC]|PNGNAMED.PIC
fake.png|0|[$tmp/cwd/fake.png]|
$drive/MYPHOTO1.PIC|0|[$drive/MYPHOTO1.PIC]|
cut.png|1||
missing.png|1||
END
[[ $(cat "$drive/MYPHOTO.pic") == mine ]] || bad "the user's MYPHOTO.pic was changed"
[[ -z $(find "$home/.local/share/quarvel" -name '.*') ]] || bad "left behind: $(find "$home/.local/share/quarvel" -name '.*')"
# Ninety-nine names later drive C: has none left for the image: it says so.
for n in $(seq 3 99); do : >"$drive/$(printf MYPHOTO | cut -c "1-$((8 - ${#n}))")$n.PIC"; done
start "my photo.png"
[[ $code == 1 && ! -e $tmp/ran && $(cat "$tmp/err") == *"no free name"* ]] ||
  bad "no free name: exit $code, said $(cat "$tmp/err")"

[[ $failures == 0 ]] || exit 1
echo "launcher test: passed"
