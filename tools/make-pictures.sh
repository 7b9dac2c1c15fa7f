#!/usr/bin/env bash
# Makes the README's pictures in docs/pictures/ from a build's programs:
# headless runs' shots and quarvel's gallery, scaled down with ImageMagick.
# Usage: tools/make-pictures.sh [BUILD-DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(cd "${1:-build}/bin" && pwd)"
out="$(pwd)/docs/pictures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"
run() {  # run SHOTS-DIR KEYS PROGRAM: one headless run with its shots
  PC_DISPLAY=headless PC_DRIVE_C=. PC_SHOTS="$1" PC_KEYS="$2" "$bin/$3" >/dev/null
}
steps() { local s=""; for ((i = 0; i < $1; i++)); do s+="s"; done; printf '%s' "$s"; }
run fraktal x fraktal
run palshow x1 palshow || [[ $? -eq 3 ]]   # key 1: green and blue swapped; the script then ends
run unkraut "x$(steps 1)<ret>$(steps 5)<ret>$(steps 19)<ret>$(steps 65)<ret>$(steps 211)<ret>" unkraut
run ringe x ringe
"$bin/quarvel" gallery gallery --views 0,4,8,10,12,21,27,30 >/dev/null
small() { convert "$1" -filter "$2" -resize 384x288 -colors "$3" "PNG8:$out/$4"; }
small fraktal/0001.png Lanczos 256 fraktal.png
small palshow/0003.png Lanczos 256 palshow.png
small unkraut/0304.png Box 16 unkraut.png          # the last step of the fifth year
small ringe/0001.png Lanczos 64 ringe.png
montage gallery/view{00,04,08,10,12,21,27,30}-s7.png -tile 8x1 -geometry 144x108+1+1 -background black miff:- |
  convert - -colors 256 "PNG8:$out/gallery.png"
ls -l "$out"
