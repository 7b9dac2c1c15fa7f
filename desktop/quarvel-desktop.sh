#!/bin/sh
# Starts one of the tool set's programs from the desktop's menu, with drive C:
# in the user's own folder $XDG_DATA_HOME/quarvel/C (~/.local/share/quarvel/C),
# made when missing, so that fraktal's X lands where palshow finds it. A
# PC_DRIVE_C of the environment or of the settings file still wins.
# At the first start it puts sample files there (fraktal's X, diashow's
# slides); palshow's one argument from the file manager may be a PNG or
# JPEG, made into a picture file on drive C: first. A user's file is never
# replaced: new files are made aside and linked in under names still free.
# Usage: quarvel-desktop PROGRAM [ARGS...]
set -eu
file=

usage() {
  cat <<'END'
Usage: quarvel-desktop PROGRAM [ARGUMENTS...]
Starts PROGRAM (fraktal, palshow, diashow, unkraut or ringe) as the desktop's
menu does: in a window, with drive C: in $XDG_DATA_HOME/quarvel/C
(~/.local/share/quarvel/C), made when missing, with sample files at the first
start (fraktal's X, diashow's mandl00v.SCR and mandl00v.PAL).
  palshow FILE   shows a picture file; a PNG or JPEG is first made into one on
                 drive C: (quarvel frompng), under a name not yet taken
More: man quarvel-desktop
END
}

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
  --help) usage; exit 0 ;;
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
# palshow's file, named from the folder the start was made in.
if [ "$program" = palshow ] && [ $# -eq 1 ] && [ -n "$1" ]; then
  case $1 in
    /*) file=$1 ;;
    *) file=$PWD/$1 ;;
  esac
fi
if ! why=$(mkdir -p -- "$drive" 2>&1); then
  fail 1 "cannot start $program: cannot make drive C:'s folder $drive (${why##*: })"
fi
cd -- "$drive" 2>/dev/null || fail 1 "cannot start $program: cannot enter drive C:'s folder $drive"
quarvel=$here/quarvel

# True when drive C: holds NAME in any case (the programs' names match so),
# a dangling link too.
on_drive() {
  [ -n "$(find "$drive" -mindepth 1 -maxdepth 1 -iname "$1" -print 2>/dev/null | head -n 1)" ]
}
# place FILE NAME: links FILE in as drive C:'s NAME where no file of that name
# (in any case) is there; ln refuses a name that appeared meanwhile.
place() {
  ! on_drive "$2" && ln -- "$1" "$drive/$2" 2>/dev/null
}

# Sample files, once: fraktal's picture file X (view 31 in scheme 7) and
# diashow's sample slide set made from it, each only where drive C: has no
# file of its name (the slides only where it has neither).
samples_made=$data/quarvel/samples-made
if [ ! -e "$samples_made" ] && [ -x "$quarvel" ]; then
  if aside=$(mktemp -d "$data/quarvel/.samples.XXXXXX" 2>/dev/null); then
    if "$quarvel" render -o "$aside/X" >/dev/null 2>&1 &&
      "$quarvel" slides "$aside/X" -o "$aside/mandl00v" --ops 'n*5,c,0,i' >/dev/null 2>&1; then
      place "$aside/X" X || true
      if ! on_drive mandl00v.SCR && ! on_drive mandl00v.PAL; then
        if place "$aside/mandl00v.SCR" mandl00v.SCR; then place "$aside/mandl00v.PAL" mandl00v.PAL || true; fi
      fi
      : >"$samples_made" 2>/dev/null || true
    else
      printf 'quarvel-desktop: the sample files could not be made\n' >&2
    fi
    rm -rf -- "$aside"
  fi
fi

# palshow FILE: a PNG or JPEG (by its first bytes, whatever its name) is made
# into a picture file on drive C: and shown from there; any other file is
# shown from where it is, by its absolute path.
if [ -n "${file:-}" ]; then
  { [ -f "$file" ] && [ -r "$file" ]; } || fail 1 "cannot open \"$file\": not a readable file"
  file=$(readlink -f -- "$file")
  magic=$(head -c 8 -- "$file" | od -An -tx1 | tr -d ' \n')
  case "$magic" in
    89504e470d0a1a0a | ffd8ff*)
      [ -x "$quarvel" ] || fail 1 "cannot open \"$file\": quarvel is not installed beside quarvel-desktop"
      aside=$(mktemp -d "$data/quarvel/.frompng.XXXXXX") || fail 1 "cannot open \"$file\": no room for the picture file"
      if ! why=$("$quarvel" frompng "$file" -o "$aside/picture" 2>&1 >/dev/null); then
        rm -rf -- "$aside"
        fail 1 "${why#quarvel: }"
      fi
      # A DOS name from the image's: up to eight letters and digits, .PIC;
      # a digit or two at the end where that name is taken.
      base=$(basename -- "$file")
      base=$(printf '%s' "${base%.*}" | LC_ALL=C tr -cd 'A-Za-z0-9' | LC_ALL=C tr 'a-z' 'A-Z' | cut -c 1-8)
      [ -n "$base" ] || base=BILD
      name=
      n=0
      while [ -z "$name" ] && [ $n -le 99 ]; do
        digits=$n
        [ $n -gt 0 ] || digits=
        try=$(printf '%s' "$base" | cut -c "1-$((8 - ${#digits}))")$digits.PIC
        ! place "$aside/picture" "$try" || name=$try
        n=$((n + 1))
      done
      rm -rf -- "$aside"
      [ -n "$name" ] || fail 1 "cannot open \"$file\": drive C: has no free name for it ($base.PIC to ${base}99.PIC are taken)"
      set -- "$drive/$name"  # by its path: drive C: may be another (PC_DRIVE_C)
      ;;
    *) set -- "$file" ;;
  esac
fi
exec "$here/$program" "$@"
