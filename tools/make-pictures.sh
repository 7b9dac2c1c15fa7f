#!/usr/bin/env bash
# Makes the README's pictures in docs/pictures/ and the programs' icons in
# desktop/icons/ from a build's programs: headless runs' shots and quarvel's
# gallery, cut and scaled down with ImageMagick.
# Usage: tools/make-pictures.sh [BUILD-DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(cd "${1:-build}/bin" && pwd)"
out="$(pwd)/docs/pictures"
icons="$(pwd)/desktop/icons"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$icons"
cd "$work"
run() {  # run SHOTS-DIR KEYS PROGRAM: one headless run with its shots
  PC_DISPLAY=headless PC_DRIVE_C=. PC_SHOTS="$1" PC_KEYS="$2" "$bin/$3" >/dev/null
}
steps() { local s=""; for ((i = 0; i < $1; i++)); do s+="s"; done; printf '%s' "$s"; }
run fraktal x fraktal
# Key 1 swaps green and blue, 2 blue and red, c shifts the components; each
# run's script ends at the next wait (exit code 3).
for k in 1 2 c; do run "palshow$k" "x$k" palshow 2>/dev/null || [[ $? -eq 3 ]]; done
run unkraut "x$(steps 1)<ret>$(steps 5)<ret>$(steps 19)<ret>$(steps 65)<ret>$(steps 211)<ret>" unkraut
run ringe x ringe
# diashow at its 50th palette: fraktal's picture, green and blue swapped, then
# the components shifted 48 times.
"$bin/quarvel" slides X --ops "1,c*150" >/dev/null
run diashow "x$(printf 'a%.0s' {1..50})" diashow 2>/dev/null || [[ $? -eq 3 ]]
"$bin/quarvel" gallery gallery --views 0,4,8,10,12,21,27,30 >/dev/null
small() { convert "$1" -filter "$2" -resize 384x288 -colors "$3" -strip "PNG8:$out/$4"; }
small fraktal/0001.png Lanczos 256 fraktal.png
small palshow1/0003.png Lanczos 256 palshow.png
small unkraut/0304.png Box 16 unkraut.png          # the last step of the fifth year
small ringe/0001.png Lanczos 64 ringe.png
small diashow/0052.png Lanczos 256 diashow.png
montage gallery/view{00,04,08,10,12,21,27,30}-s7.png -tile 8x1 -geometry 144x108+1+1 -background black miff:- |
  convert - -colors 256 -strip "PNG8:$out/gallery.png"

# Icons, 16 to 256 pixels square, and a scalable one (the 256-pixel picture
# in an SVG, which a desktop scales as it likes): the fractal's spiral, recoloured for
# palshow and as four slides for diashow; the weed; the emblem.
svg() {
  printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="256" height="256" viewBox="0 0 256 256">\n'
  printf '<image width="256" height="256" xlink:href="data:image/png;base64,%s"/>\n</svg>\n' "$(base64 -w0 "$1")"
}
spiral() { convert "$1" -crop 560x560+60+120 +repage -resize "$2x$2" "$3"; }
spiral fraktal/0001.png 256 fraktal.png
spiral palshow1/0003.png 256 palshow.png
for s in fraktal/0001.png palshow1/0003.png palshow2/0003.png palshowc/0003.png; do spiral "$s" 124 "slide$((n = ${n:-0} + 1)).png"; done
montage slide{1,2,3,4}.png -tile 2x2 -geometry +2+2 -background none diashow.png
convert unkraut/0304.png -crop 470x470+85+10 +repage -resize 256x256 unkraut.png
convert ringe/0001.png -shave 1x1 -resize 256x192 -background 'srgb(170,170,170)' -gravity center -extent 256x256 ringe.png
for p in fraktal palshow diashow unkraut ringe; do
  for size in 256 128 64 48 32 24 22 16; do convert "$p.png" -resize "${size}x$size" -colors 256 -strip "PNG8:$icons/$p-$size.png"; done
  svg "$icons/$p-256.png" >"$icons/$p.svg"
done
ls -l "$out" "$icons"
