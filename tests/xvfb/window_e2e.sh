#!/bin/bash
# End-to-end check of the window: diashow runs in a real SDL window on a
# virtual X server, keys are typed with xdotool, and the window as the X
# server shows it is compared with the machine's own shots of the same moment.
#
# Usage: window_e2e.sh BUILD-DIR     (needs xvfb-run, xdotool, xwd, ImageMagick, cc)
# Exits non-zero when the window does not show what the machine shows.
set -u

say() { echo "window_e2e: $*" >&2; }

if [ "${1:-}" != "--inner" ] && [ "${1:-}" != "--sizes" ]; then
  if [ $# -ne 1 ] || [ ! -x "$1/bin/diashow" ]; then
    say "usage: $0 BUILD-DIR (with bin/diashow built)"
    exit 2
  fi
  for tool in xvfb-run xdotool xprop xwd convert compare perl cc ffprobe; do
    command -v "$tool" >/dev/null || { say "FAIL: $tool is not installed"; exit 1; }
  done
  bin=$(cd "$1" && pwd)/bin/diashow
  # The class the window must have: its launcher's StartupWMClass.
  launcher=$(ls "$1"/desktop/*.diashow.desktop 2>/dev/null | head -1)
  class=$(sed -n 's/^StartupWMClass=//p' "$launcher" 2>/dev/null)
  [ -n "$class" ] || { say "FAIL: no StartupWMClass in the build's launcher of diashow (${launcher:-none})"; exit 1; }
  export WINDOW_CLASS=$class
  here=$(cd "$(dirname "$0")" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT

  cc -O1 -o "$work/wm_close" "$here/wm_close.c" -lX11 || { say "FAIL: cannot build wm_close"; exit 1; }

  # The slide files: a picture whose every column and row differ, and three
  # palettes (components 0..63) that move every colour.
  perl -e '
    open(my $s, ">", "$ARGV[0]/mandl00v.SCR") or die;
    binmode $s;
    for my $x (0 .. 1023) {
      print $s pack("C*", map { (($x >> 2) ^ int($_ / 3)) & 255 } 0 .. 767);
    }
    close $s;
    open(my $p, ">", "$ARGV[0]/mandl00v.PAL") or die;
    binmode $p;
    for my $k (0 .. 2) {
      print $p pack("C*", map { (($_ + 21 * $k) % 64, (2 * $_ + 7 * $k) % 64, (255 - $_) % 64) } 0 .. 255);
    }
    close $p;' "$work" || { say "FAIL: cannot write the slide files"; exit 1; }

  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --inner "$bin" "$work" || exit 1
  # A desktop with room for pixel's and crt's sizes.
  xvfb-run -a -s "-screen 0 2560x1800x24 -nolisten tcp" bash "$0" --sizes "$bin" "$work"
  exit $?
fi

if [ "$1" = "--sizes" ]; then
  # pixel and crt open at the whole multiple of text mode's 720 x 540 where
  # they show: 3 for pixel's 3 x 4 (2160 x 1620), 2 for crt's scanlines.
  cd "$3" || exit 1
  for case in pixel:2160x1620 crt:1440x1080; do
    PC_DISPLAY=window PC_SCALE=${case%%:*} "$2" >/dev/null 2>err-sizes.txt &
    pid=$!
    wid=
    for ((i = 0; i < 100; i++)); do
      sleep 0.1
      wid=$(xdotool search --name '^diashow' 2>/dev/null | head -1)
      [ -n "$wid" ] && break
    done
    [ -n "$wid" ] || { say "FAIL: PC_SCALE=${case%%:*}: no window"; kill "$pid"; exit 1; }
    sleep 0.5
    size=$(xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    title=$(xdotool getwindowname "$wid")
    kill "$pid"
    wait "$pid"
    [ "$size" = "${case#*:}" ] || { say "FAIL: PC_SCALE=${case%%:*} opened at $size, not ${case#*:}"; exit 1; }
    case "$title" in
      *PC_SCALE*) say "FAIL: PC_SCALE=${case%%:*}: the title says it fell back: $title"; exit 1 ;;
    esac
  done
  say "ok: pixel and crt open where they show"
  exit 0
fi

# --- inside the X server ---
bin=$2
work=$3
cd "$work" || exit 1
export PC_DISPLAY=window
unset PC_KEYS PC_KEYS_FILE PC_TRACE PC_WAV PC_DRIVE_C PC_GRAPHICS PC_FPU PC_UPLOAD_MS \
  PC_SCALE PC_FULLSCREEN PC_CAPTURE_DIR PC_CAPTURE_ASPECT PC_VIDEO PC_SPEED
pid=
wid=

fail() {
  say "FAIL: $*"
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}

# Waits until a file exists (seconds as the second argument).
wait_file() {
  local i
  for ((i = 0; i < ${2:-20} * 10; i++)); do
    [ -e "$1" ] && { sleep 0.2; return 0; }
    kill -0 "$pid" 2>/dev/null || { [ -e "$1" ] && return 0; fail "diashow ended before $1 appeared"; }
    sleep 0.1
  done
  fail "$1 did not appear"
}

# Waits for a window titled PROGRAM... and gives it the keyboard; sets wid.
window_of() {
  local i
  wid=
  for ((i = 0; i < 100; i++)); do
    [ -n "$wid" ] && break
    sleep 0.1
    wid=$(xdotool search --name "^$1" 2>/dev/null | head -1)
  done
  [ -n "$wid" ] || fail "no window titled $1 appeared"
  xdotool windowfocus --sync "$wid" || fail "cannot give $1's window the keyboard"
}

start() {
  rm -rf shots
  PC_SHOTS=$work/shots "$bin" >"out-$1.txt" 2>"err-$1.txt" &
  pid=$!
  window_of diashow
}

# Waits for the run to end; the exit code must be the second argument.
finish() {
  local i
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$1: diashow did not end"
  wait "$pid"
  local rc=$?
  pid=
  [ "$rc" -eq "$2" ] || fail "$1: exit code $rc, expected $2 ($(cat "err-$1.txt"))"
  [ -s "err-$1.txt" ] && fail "$1: unexpected messages: $(cat "err-$1.txt")"
  return 0
}

# The window's contents as the X server has them, as a PNG.
capture() {
  sleep 0.4  # a few display frames for the last change to show
  xwd -id "$wid" -silent | convert xwd:- -alpha off "png24:$1" || fail "cannot capture the window"
}

# Number of pixels in which two pictures differ.
differing() {
  compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

same_picture() {
  local n
  n=$(differing "$1" "$2")
  [ "$n" = "0" ] || fail "$3: the window differs from the shot in $n pixels ($1 vs $2)"
}

# Captures the window (cropped to the second argument) until it shows the shot;
# a busy machine may take a few frames longer.
window_shows() {
  local try n
  for try in 1 2 3 4 5; do
    capture window.png
    convert window.png -crop "$2" +repage png24:window-part.png
    n=$(differing window-part.png "$1")
    [ "$n" = "0" ] && return 0
  done
  fail "$3: the window differs from $1 in $n pixels"
}

size_of() { convert "$1" -format '%wx%h' info:; }

# --- run 1: intro, picture, palettes, resize, screenshot and mute keys, Esc ---
start main
# The title names the window's own keys for a few seconds at the start.
case "$(xdotool getwindowname "$wid")" in
  "diashow - pace max - Ctrl+F1 shows the keys, Ctrl+F5 screenshot, Ctrl+Alt+F5 video, Alt+Enter full screen, Ctrl+F8 sound off/on, Ctrl+F11/F12 pace, Pause"*) ;;
  *) fail "the title does not name the window's keys at the start: $(xdotool getwindowname "$wid")" ;;
esac
# The window's class is its launcher's (so that a desktop files it under the
# menu entry), and it has its 64-pixel icon.
case "$(xprop -id "$wid" WM_CLASS)" in
  "WM_CLASS(STRING) = \"$WINDOW_CLASS\", \"$WINDOW_CLASS\"") ;;
  *) fail "the window's class is not its launcher's $WINDOW_CLASS: $(xprop -id "$wid" WM_CLASS)" ;;
esac
icon=$(xprop -id "$wid" -notype -f _NET_WM_ICON 32c ' $0 $1\n' _NET_WM_ICON)
[ "$icon" = "_NET_WM_ICON 64 64" ] || fail "the window has no 64 x 64 icon: $icon"
wait_file shots/0001.png
# The 720 x 400 text screen fills the whole 4:3 window; scaled, so compared
# with a tolerance (the blinking cursor and filtering differ a little).
convert shots/0001.png -filter Triangle -resize '1024x768!' -alpha off png24:text-ref.png
for try in 1 2 3 4 5; do
  capture text.png
  [ "$(size_of text.png)" = "1024x768" ] || fail "the window is $(size_of text.png), expected 1024x768"
  rmse=$(compare -metric RMSE text.png text-ref.png null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
  awk -v e="$rmse" 'BEGIN { exit !(e < 0.04) }' && break
  [ "$try" = 5 ] && fail "the text screen differs from its shot (RMSE $rmse)"
done

xdotool key space
wait_file shots/0002.png
window_shows shots/0002.png 1024x768+0+0 "picture with the mode's colour registers"

# A wider window: the picture at its height, black bars left and right.
xdotool windowmove --sync "$wid" 0 0
xdotool windowsize --sync "$wid" 1280 768
window_shows shots/0002.png 1024x768+128+0 "picture in a wide window"
[ "$(size_of window.png)" = "1280x768" ] || fail "the window is $(size_of window.png) after a resize to 1280x768"
for bar in 128x768+0+0 128x768+1152+0; do
  max=$(convert window.png -crop "$bar" +repage -format '%[fx:maxima]' info:)
  [ "$max" = "0" ] || fail "the bar $bar is not black"
done

xdotool key a
wait_file shots/0003.png
[ "$(differing shots/0002.png shots/0003.png)" != "0" ] || fail "the palette key changed nothing"
window_shows shots/0003.png 1024x768+128+0 "picture with the first palette"

# Ctrl+F5 saves what the window shows and does not reach the program.
xdotool key ctrl+F5
wait_file quarvel-diashow-1.png 5
same_picture quarvel-diashow-1.png shots/0003.png "Ctrl+F5 screenshot"
case "$(xdotool getwindowname "$wid")" in
  *"saved quarvel-diashow-1.png"*) ;;
  *) fail "the title does not tell of the screenshot: $(xdotool getwindowname "$wid")" ;;
esac
# Ctrl+F8 turns the speaker off and on, says so, and does not reach the program either.
xdotool key ctrl+F8
sleep 0.3
case "$(xdotool getwindowname "$wid")" in
  *"sound off"*) ;;
  *) fail "the title does not tell of the mute: $(xdotool getwindowname "$wid")" ;;
esac
xdotool key ctrl+F8
sleep 0.3
case "$(xdotool getwindowname "$wid")" in
  *"sound on"*) ;;
  *) fail "the title does not tell of the sound back on: $(xdotool getwindowname "$wid")" ;;
esac

title_is() {
  local i
  for ((i = 0; i < 20; i++)); do
    case "$(xdotool getwindowname "$wid")" in $1) return 0 ;; esac
    sleep 0.1
  done
  fail "$2: the title is $(xdotool getwindowname "$wid")"
}
title_not() {
  local i
  for ((i = 0; i < 20; i++)); do
    case "$(xdotool getwindowname "$wid")" in $1) ;; *) return 0 ;; esac
    sleep 0.1
  done
  fail "$2: the title is $(xdotool getwindowname "$wid")"
}
# Pause, and Ctrl+Alt+P for keyboards without it: "paused" in the title
# until the next key, which the pause takes.
for k in Pause ctrl+alt+p; do
  xdotool key "$k"
  title_is "diashow - pace max - paused (a key goes on)*" "$k"
  xdotool key b
  title_not "*paused*" "the key after $k"
done
# Ctrl+F11 slower, Ctrl+F12 faster, through max, pentium, 486 and 386.
xdotool key ctrl+F11
title_is "diashow - pace pentium*" "Ctrl+F11 at max"
xdotool key ctrl+F11 ctrl+F11 ctrl+F11
title_is "diashow - pace 386 - 386 is the slowest pace" "Ctrl+F11 at 386"
xdotool key ctrl+F12
title_is "diashow - pace 486*" "Ctrl+F12 at 386"
xdotool key ctrl+F12 ctrl+F12 ctrl+F12
title_is "diashow - pace max - max is the fastest pace" "Ctrl+F12 at max"
# Ctrl+F1: the keys over the dimmed picture until the next key, which goes no further.
xdotool key ctrl+F1
capture keys.png
convert keys.png -crop 1024x768+128+0 +repage png24:keys-part.png
read -r shown listed < <(convert shots/0003.png keys-part.png -format '%[fx:round(mean*1000)] ' info: | tr -d '\n'; echo)
awk -v a="$shown" -v b="$listed" 'BEGIN { exit !(b * 3 < a) }' ||
  fail "Ctrl+F1: the picture is not dimmed under the list (mean $listed against $shown)"
[ "$(convert keys-part.png -format '%[fx:maxima]' info:)" = "1" ] || fail "Ctrl+F1: no white text over the picture"
xdotool key a
window_shows shots/0003.png 1024x768+128+0 "the key after Ctrl+F1 hid the list"
sleep 0.5
[ -e shots/0004.png ] && fail "Ctrl+F5, Ctrl+F8, a pause's key, a pace key or the key after Ctrl+F1 reached the program"

xdotool key Escape
finish main 0
[ -e shots/end.png ] || fail "no end shot"

# --- run 2: closing the window ends the run with exit code 255 ---
start close
wait_file shots/0001.png
xdotool key Return
wait_file shots/0002.png
./wm_close "$wid" || fail "cannot ask the window to close"
finish close 255

# --- run 3: Ctrl+Pause is Ctrl-Break ---
start break
wait_file shots/0001.png
xdotool key ctrl+Pause
finish break 255

# --- run 4: whole multiples, the capture folder, a 4:3 screenshot, a recording ---
export PC_SCALE=pixel PC_CAPTURE_DIR=$work/caps PC_CAPTURE_ASPECT=4:3
start pixel
wait_file shots/0001.png
# Too small a desktop for pixel's 2160 x 1620: the default size, and the title says why.
[ "$(xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" = 1024x768 ] ||
  fail "PC_SCALE=pixel did not fall back to 1024 x 768"
case "$(xdotool getwindowname "$wid")" in
  "diashow - pace max - PC_SCALE=pixel: text mode's whole multiples need a window of 2160 x 1620, the desktop has room for 1248 x 960; opened at 1024 x 768; Ctrl+F1"*) ;;
  *) fail "PC_SCALE=pixel: the title does not say why the window is smaller: $(xdotool getwindowname "$wid")" ;;
esac
xdotool windowmove --sync "$wid" 0 0
xdotool windowsize --sync "$wid" 1280 1024
# No pair of whole factors keeps text mode (720 x 400) within 4 % of 4:3 in
# 1280 x 1024 (1 x 2 is 0.9, 2 x 3 1.2, 3 x 4 does not fit): it is drawn
# sharp in the window's 4:3 rectangle, 1280 x 960 below a bar of 32.
convert shots/0001.png -filter Triangle -resize '1280x960!' -alpha off png24:text-pixel-ref.png
for try in 1 2 3 4 5; do
  capture window.png
  convert window.png -crop 1280x960+0+32 +repage png24:window-part.png
  rmse=$(compare -metric RMSE window-part.png text-pixel-ref.png null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
  awk -v e="$rmse" 'BEGIN { exit !(e < 0.04) }' && break
  [ "$try" = 5 ] && fail "PC_SCALE=pixel: the text screen is not drawn sharp in 4:3 (RMSE $rmse)"
done

xdotool key ctrl+F5
wait_file caps/quarvel-diashow-1.png 5
[ "$(size_of caps/quarvel-diashow-1.png)" = "720x540" ] || fail "the 4:3 screenshot is $(size_of caps/quarvel-diashow-1.png)"

# Ctrl+Alt+F5 records until pressed again, the title saying so meanwhile.
# The X server takes Ctrl+Alt+F5 for itself (a switch to console 5), so the
# other key for it is typed: Ctrl+Shift+F5.
xdotool key ctrl+shift+F5
sleep 0.5
case "$(xdotool getwindowname "$wid")" in
  *"recording $work/caps/quarvel-diashow-1.webm"*) ;;
  *) fail "the title does not tell of the recording: $(xdotool getwindowname "$wid")" ;;
esac
xdotool key space
wait_file shots/0002.png
sleep 0.5
xdotool key ctrl+shift+F5
# The encoder may lag behind on a small, busy machine: the file is whole once
# the title says it is saved.
saved=""
for ((i = 0; i < 600; i++)); do
  case "$(xdotool getwindowname "$wid")" in *"saved $work/caps/quarvel-diashow-1.webm"*) saved=yes; break ;; esac
  sleep 0.1
done
[ -n "$saved" ] || fail "the recording was not saved within a minute: $(xdotool getwindowname "$wid")"
frames=$(ffprobe -v error -select_streams v -count_frames -show_entries stream=nb_read_frames -of csv=p=0 \
  caps/quarvel-diashow-1.webm)
# About a second of 60 frames a second, on a busy machine perhaps fewer.
[ "${frames:-0}" -ge 20 ] && [ "$frames" -le 200 ] || fail "the recording has ${frames:-no} frames"
# Mode 38h at 1 x 1, centred, black around.
window_shows shots/0002.png 1024x768+128+128 "PC_SCALE=pixel: the picture at 1 x 1"
max=$(convert window.png -crop 1280x128+0+0 +repage -format '%[fx:maxima]' info:)
[ "$max" = "0" ] || fail "PC_SCALE=pixel: the band above the picture is not black"
xdotool key Escape
finish pixel 0
unset PC_SCALE PC_CAPTURE_DIR PC_CAPTURE_ASPECT

# --- run 5: scanlines ---
# Text mode in 1280 x 960: 2.4 window rows a screen row. The blue background
# (170) is darker in the gap rows between lines and near full in the beam's.
export PC_SCALE=crt
start crt
wait_file shots/0001.png
case "$(xdotool getwindowname "$wid")" in
  *"PC_SCALE=crt: text mode's scanlines need a window of 1440 x 1080, the desktop has room for 1248 x 960; opened at 1024 x 768"*) ;;
  *) fail "PC_SCALE=crt: the title does not say why the window is smaller: $(xdotool getwindowname "$wid")" ;;
esac
xdotool windowmove --sync "$wid" 0 0
xdotool windowsize --sync "$wid" 1280 1024
for try in 1 2 3 4 5; do
  capture window.png
  read -r low high < <(convert window.png -crop 1x960+5+32 +repage -channel B -separate \
    -format '%[fx:round(minima*255)] %[fx:round(maxima*255)]\n' info:)
  [ "$low" -le 140 ] && [ "$high" -ge 160 ] && [ "$high" -le 170 ] && break
  [ "$try" = 5 ] && fail "PC_SCALE=crt: the background's rows range from $low to $high, no scanlines"
done
xdotool key Escape
finish crt 0
unset PC_SCALE

# --- run 6: fraktal at a 486's pace grows column by column; Esc ends it at once ---
rm -f X
PC_SPEED=486 "$(dirname "$bin")/fraktal" >out-pace.txt 2>err-pace.txt &
pid=$!
window_of fraktal
case "$(xdotool getwindowname "$wid")" in
  "fraktal - pace 486"*) ;;
  *) fail "PC_SPEED=486: the title does not say the pace: $(xdotool getwindowname "$wid")" ;;
esac
sleep 5
capture pace.png
# Five seconds of a 486 draw a few columns at the left; the rest is still the cleared screen.
drawn=$(convert pace.png -crop 2x768+0+0 +repage -unique-colors -format '%w' info:)
rest=$(convert pace.png -crop 512x768+512+0 +repage -unique-colors -format '%w' info:)
[ "$drawn" -gt 3 ] && [ "$rest" = "1" ] ||
  fail "PC_SPEED=486: after 5 s the left edge has $drawn colours, the right half $rest (expected many, one)"
start_ns=$(date +%s%N)
xdotool key Escape
# The rest of the picture would take 11 minutes at this pace: ending within
# seconds (a loaded machine may be slow to deliver the key) is ending at once.
for ((i = 0; i < 500; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.02
done
took_ms=$((($(date +%s%N) - start_ns) / 1000000))
kill -0 "$pid" 2>/dev/null && fail "PC_SPEED=486: fraktal did not end after Esc"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "PC_SPEED=486: exit code $rc after Esc ($(cat err-pace.txt))"
[ "$took_ms" -lt 10000 ] || fail "PC_SPEED=486: Esc took $took_ms ms to end the run"
size=$(stat -c %s X)
[ "$size" -gt 768 ] && [ "$size" -lt 787200 ] || fail "PC_SPEED=486: the picture file holds $size bytes after Esc"

# --- run 7: fraktal from a 386's pace to max while it draws: the same picture ---
rm -f X
PC_SPEED=386 "$(dirname "$bin")/fraktal" >out-live.txt 2>err-live.txt &
pid=$!
window_of fraktal
sleep 2
xdotool key ctrl+F12
title_is "fraktal - pace 486*" "Ctrl+F12 at 386"
sleep 1
xdotool key ctrl+F12 ctrl+F12
title_is "fraktal - pace max*" "Ctrl+F12 at pentium"
# At max the rest of the picture (11 minutes at a 486's pace) takes seconds.
for ((i = 0; i < 600; i++)); do
  [ "$(stat -c %s X 2>/dev/null)" = 787200 ] && break
  sleep 0.1
done
[ "$(stat -c %s X 2>/dev/null)" = 787200 ] || fail "the picture was not complete within a minute at max"
sleep 3  # the two tones
xdotool key space
for ((i = 0; i < 100; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "fraktal did not end at a key after its picture"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "fraktal at a changed pace: exit code $rc ($(cat err-live.txt))"
# The picture file of view 31, as at every pace (docs/speed.md).
[ "$(sha256sum X | cut -d' ' -f1)" = 7748bfbd4911aef617cd87751608ce7852640b64f61c13a6de523fcc6df294fd ] ||
  fail "fraktal at a changed pace wrote another picture"

# --- run 8: a file that is not there is said in the title for a few seconds ---
"$(dirname "$bin")/palshow" nosuch.pic >out-missing.txt 2>err-missing.txt &
pid=$!
window_of palshow
sleep 0.5
xdotool key x
title_is "palshow - pace max - nosuch.pic: no such file on drive C: (the folder *)" "palshow nosuch.pic"
grep -q "^palshow: nosuch.pic: no such file on drive C: " err-missing.txt || fail "standard error does not say it either"
sleep 7
case "$(xdotool getwindowname "$wid")" in
  *"no such file"*) fail "the title still says the file is not there after 7 s" ;;
esac
xdotool key Escape
for ((i = 0; i < 100; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "palshow did not end at Esc"
wait "$pid" || fail "palshow nosuch.pic: exit code $?"
pid=

say "ok"
exit 0
