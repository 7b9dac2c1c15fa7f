#!/bin/bash
# Live sessions in a real window, replayed headless: palshow runs in an SDL
# window on a virtual X server, xdotool types keys while its colours turn
# (and a Pause), the machine writes its keys out (PC_KEYS_OUT); the same
# program headless with that file as its key script must give the same trace
# line for line and the same shots. Then fraktal, stopped by Esc while it
# computes: the same trace, picture file and shots. Then runs that the host
# ends: palshow's window closed while its colours turn, fraktal sent SIGTERM
# while it computes; their replays end at the same place with 255.
#
# Usage: replay_e2e.sh BUILD-DIR     (needs xvfb-run, xdotool, perl, cc with X11)
set -u

say() { echo "replay_e2e: $*" >&2; }

if [ "${1:-}" != "--inner" ]; then
  if [ $# -ne 1 ] || [ ! -x "$1/bin/palshow" ] || [ ! -x "$1/bin/fraktal" ]; then
    say "usage: $0 BUILD-DIR (with bin/palshow and bin/fraktal built)"
    exit 2
  fi
  for tool in xvfb-run xdotool perl cmp cc; do
    command -v "$tool" >/dev/null || { say "FAIL: $tool is not installed"; exit 1; }
  done
  bin=$(cd "$1" && pwd)/bin
  here=$(cd "$(dirname "$0")" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cc -O1 -o "$work/wm_close" "$here/wm_close.c" -lX11 || { say "FAIL: cannot build wm_close"; exit 1; }
  # The picture: stripes in a palette that moves every colour.
  perl -e '
    open(my $f, ">", "$ARGV[0]/X") or die;
    binmode $f;
    print $f pack("C*", map { ($_ % 64, (3 * $_ + 5) % 64, (7 * $_ + 11) % 64) } 0 .. 255);
    for my $x (0 .. 1023) { print $f pack("C*", map { (($x >> 2) + int($_ / 3)) & 255 } 0 .. 767); }
    close $f;' "$work" || { say "FAIL: cannot write the picture"; exit 1; }
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --inner "$bin" "$work"
  exit $?
fi

# --- inside the X server ---
bin=$2/palshow
fraktal=$2/fraktal
work=$3
cd "$work" || exit 1
unset PC_KEYS PC_KEYS_FILE PC_KEYS_OUT PC_TRACE PC_WAV PC_SHOTS PC_DRIVE_C PC_GRAPHICS PC_FPU PC_UPLOAD_MS \
  PC_SCALE PC_FULLSCREEN PC_CAPTURE_DIR PC_CAPTURE_ASPECT PC_VIDEO PC_SPEED
pid=

fail() {
  say "FAIL: $*"
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}

# Waits until the shot numbered $1 exists.
wait_shot() {
  local i f
  f=$(printf 'live/%04d.png' "$1")
  for ((i = 0; i < 300; i++)); do
    [ -e "$f" ] && { sleep 0.1; return 0; }
    kill -0 "$pid" 2>/dev/null || fail "the program ended before $f appeared"
    sleep 0.1
  done
  fail "$f did not appear"
}

# Starts program $1 in a window with its shots, trace and keys written out.
start() {
  rm -rf live replay live.* replay.*
  PC_DISPLAY=window PC_SHOTS=live PC_TRACE=live.trace PC_KEYS_OUT=live.keys "$1" >out.txt 2>err.txt &
  pid=$!
  wid=
  local i name
  name=$(basename "$1")
  for ((i = 0; i < 100; i++)); do
    sleep 0.1
    wid=$(xdotool search --name "^$name" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
  done
  [ -n "$wid" ] || fail "no window titled $name appeared"
  xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"
}

# Waits for the live run to end with code $3 (default 0), replays it
# headless from its record and compares the exit codes, the traces, the
# records, the file $2 (where given) and the shots.
replay() {
  local i rc live_shots f code=${3:-0}
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$1 did not end"
  wait "$pid"
  rc=$?
  pid=
  [ "$rc" -eq "$code" ] || fail "the live run of $1 ended with $rc, not $code ($(cat err.txt))"
  [ -n "${2:-}" ] && { cp "$2" "$2.live"; }
  PC_DISPLAY=headless PC_SHOTS=replay PC_TRACE=replay.trace PC_KEYS_FILE=live.keys PC_KEYS_OUT=replay.keys \
    "$1" >out2.txt 2>err2.txt
  rc=$?
  [ "$rc" -eq "$code" ] || fail "the replay of $1 ended with $rc, not $code ($(cat err2.txt))"
  cmp -s live.trace replay.trace || fail "$1: the traces differ: $(diff live.trace replay.trace | head -5)"
  cmp -s live.keys replay.keys || fail "$1: the replay's record differs from the live one"
  if [ -n "${2:-}" ]; then cmp -s "$2" "$2.live" || fail "$1: the file $2 differs"; fi
  live_shots=$(cd live && ls | tr '\n' ' ')
  [ "$live_shots" = "$(cd replay && ls | tr '\n' ' ')" ] || fail "$1: other shots: $live_shots"
  for f in live/*; do
    cmp -s "$f" "replay/${f#live/}" || fail "$1: the shot ${f#live/} differs"
  done
  say "ok: $(basename "$1"): $(wc -l <live.trace) trace lines and $(ls live | wc -l) shots the same; keys: $(tr '\n' ' ' <live.keys)"
}

start "$bin"

wait_shot 1            # the help
xdotool key x
wait_shot 2            # the picture, after the end signal
# N turns the palette 256 times (about half a second); keys typed meanwhile
# wait for the command loop.
xdotool key N
xdotool key r g
wait_shot 3
sleep 1
# M: a step per key; a burst types ahead.
xdotool key M
sleep 0.3
xdotool key a
sleep 0.3
xdotool key --delay 0 b c d
sleep 0.3
xdotool key Escape
sleep 0.5
# Pause while the palette turns; the next key ends the pause and is not read.
xdotool key N
sleep 0.1
xdotool key Pause
sleep 0.6
xdotool key q
sleep 1.5
# Ctrl+Alt+P pauses as Pause does, and is recorded as it. The window's own
# keys are not recorded: the pace's (Ctrl+F11, Ctrl+F12), and Ctrl+F1 with
# the key that hides its list.
xdotool key N
sleep 0.1
xdotool key ctrl+alt+p
sleep 0.6
xdotool key w
sleep 1.5
xdotool key ctrl+F11 ctrl+F11 ctrl+F12
sleep 0.2
xdotool key ctrl+F1
sleep 0.3
xdotool key z
sleep 0.3
xdotool key Escape
replay "$bin"
[ "$(grep -o '<pause>' live.keys | wc -l)" = 2 ] || fail "the record does not have both pauses: $(cat live.keys)"
grep -q 'z' live.keys && fail "the key that hid the list of keys was recorded: $(cat live.keys)"
grep -q 'upload 0 256 (x' live.trace || fail "the live run did not turn the palette"

# fraktal: Esc while the picture is computed and drawn (a poll finds it).
start "$fraktal"
# Keys while it computes and draws (each found by a poll, read and dropped), then Esc.
xdotool key --delay 30 a b c d Escape
replay "$fraktal" X
grep -q '^\[poll [0-9]*\]<esc>' live.keys || say "note: the Esc came after fraktal's picture: $(cat live.keys)"

# palshow's window closed while N turns the colours: the close is recorded
# where it acted (<close>, at the next wait), and the replay ends there too.
start "$bin"
wait_shot 1
xdotool key x
wait_shot 2
xdotool key N
sleep 0.1
./wm_close "$wid" || fail "cannot ask the window to close"
replay "$bin" "" 255
grep -q '<close>' live.keys || fail "the record has no close: $(cat live.keys)"

# fraktal sent SIGTERM while it computes: it acts as Ctrl-Break at a poll.
export PC_SPEED=486  # for the replay too: a 486's pace leaves time to send the signal
start "$fraktal"
sleep 1
kill -TERM "$pid"
replay "$fraktal" X 255
unset PC_SPEED
grep -q '^\[poll [0-9]*\]<break>' live.keys || fail "the signal is not recorded at its poll: $(cat live.keys)"
