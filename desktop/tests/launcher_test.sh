#!/usr/bin/env bash
# quarvel-desktop's folder for drive C: (from XDG_DATA_HOME and HOME as the
# XDG base directories have them) and its failures: one line of its own, and
# from the menu (no terminal) a notification or a window as well.
# Usage: launcher_test.sh LAUNCHER
set -euo pipefail
launcher=$(readlink -f "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
bad() { echo "launcher test: $*" >&2; failures=$((failures + 1)); }

# The launcher beside a stand-in palshow that tells where it ran, with a PATH
# of only the tools it needs; notify and window are folders of stand-ins for
# notify-send and xmessage that tell what they were asked to show.
mkdir "$tmp/bin" "$tmp/tools" "$tmp/notify" "$tmp/window" "$tmp/cwd" "$tmp/home"
cp "$launcher" "$tmp/bin/quarvel-desktop"
printf '#!/bin/sh\npwd >"%s/ran"\n' "$tmp" >"$tmp/bin/palshow"
for t in mkdir dirname readlink sed; do ln -s "$(command -v "$t")" "$tmp/tools/$t"; done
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
  ran=$(cat "$tmp/ran" 2>/dev/null || echo "(did not run: $(cat "$tmp/err"))")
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

[[ $failures == 0 ]] || exit 1
echo "launcher test: passed"
