#!/bin/sh
# Starts one of the tool set's programs from the desktop's menu, with drive C:
# in the user's own folder $XDG_DATA_HOME/quarvel/C (~/.local/share/quarvel/C),
# made when missing, so that fraktal's X lands where palshow finds it. A
# PC_DRIVE_C of the environment or of the settings file still wins.
# Usage: quarvel-desktop PROGRAM [ARGS...]
set -eu

# A failure: one line on standard error and, when no terminal is at hand (a
# start from the menu: neither standard input nor standard error is one), a
# desktop notification or else a small window, where one of them is installed.
fail() {
  code=$1
  shift
  line="quarvel-desktop: $*"
  printf '%s\n' "$line" >&2
  if ! [ -t 0 ] && ! [ -t 2 ]; then
    if command -v notify-send >/dev/null 2>&1; then
      # The body may be read as markup: its three special characters as text.
      body=$(printf '%s' "$*" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
      notify-send --icon=dialog-error -- "quarvel-desktop" "$body" >/dev/null 2>&1 || true
    elif command -v zenity >/dev/null 2>&1; then
      zenity --error --no-markup --title=quarvel-desktop --text="$line" >/dev/null 2>&1 &
    elif command -v xmessage >/dev/null 2>&1; then
      xmessage -center "$line" >/dev/null 2>&1 &
    fi
  fi
  exit "$code"
}

case "${1:-}" in
  fraktal | palshow | diashow | unkraut | ringe) ;;
  *) fail 2 "no such program \"${1:-}\" (fraktal, palshow, diashow, unkraut, ringe)" ;;
esac
program=$1
shift
here=$(dirname "$(readlink -f "$0")")
# As the XDG base directories have it: an empty or relative XDG_DATA_HOME is
# not used, and ~/.local/share is then the folder, which needs a home named
# by an absolute path.
case "${XDG_DATA_HOME:-}" in
  /*) data=$XDG_DATA_HOME ;;
  *)
    case "${HOME:-}" in
      /*) data=$HOME/.local/share ;;
      *) fail 1 "cannot start $program: no folder for drive C: (HOME is \"${HOME:-}\", not an absolute path, and XDG_DATA_HOME names none)" ;;
    esac
    ;;
esac
drive=$data/quarvel/C
if ! why=$(mkdir -p -- "$drive" 2>&1); then
  fail 1 "cannot start $program: cannot make drive C:'s folder $drive (${why##*: })"
fi
cd -- "$drive" 2>/dev/null || fail 1 "cannot start $program: cannot enter drive C:'s folder $drive"
exec "$here/$program" "$@"
