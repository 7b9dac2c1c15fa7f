#!/bin/sh
# Starts one of the tool set's programs from the desktop's menu, with drive C:
# in the user's own folder $XDG_DATA_HOME/quarvel/C (~/.local/share/quarvel/C),
# made when missing, so that fraktal's X lands where palshow finds it. A
# PC_DRIVE_C of the environment or of the settings file still wins.
# Usage: quarvel-desktop PROGRAM [ARGS...]
set -eu
case "${1:-}" in
  fraktal | palshow | diashow | unkraut | ringe) ;;
  *) echo "quarvel-desktop: no such program \"${1:-}\" (fraktal, palshow, diashow, unkraut, ringe)" >&2; exit 2 ;;
esac
program=$1
shift
here=$(dirname "$(readlink -f "$0")")
drive="${XDG_DATA_HOME:-$HOME/.local/share}/quarvel/C"
mkdir -p "$drive"
cd "$drive"
exec "$here/$program" "$@"
