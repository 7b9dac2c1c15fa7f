#!/usr/bin/env bash
# fraktal's speed side by side: the native builds' whole headless run (the
# x87 build and the software extended type's, on all cores and pinned to one
# core; their tones pass on the virtual clock, so this is the computing) and
# the page's time from the click on Run to the first tone, with threads and
# on one thread, after a quick start and a cold one (tests/web/bench.mjs);
# and the page's goal: 3 x the native soft build's run + 0.15 s. Builds what is missing: build-rel/ (Release), build-soft/
# (Release, -DQUARVEL_EXTENDED=soft) and the page (tools/build-web.sh).
# The page's figures come from each engine asked for (tests/web/browser.mjs:
# chromium, firefox, webkit, webkit-sab; all: the four), one after the other.
# Usage: tools/bench-web.sh [--engine LIST] [runs, default 3]
#   LIST: comma-separated, default $QUARVEL_ENGINE, else chromium
set -euo pipefail
cd "$(dirname "$0")/.."
engines="${QUARVEL_ENGINE:-chromium}"
if [[ ${1:-} == --engine ]]; then
  engines="$2"
  shift 2
fi
[[ $engines == all ]] && engines="chromium,firefox,webkit,webkit-sab"
IFS=, read -r -a engines <<<"$engines"
runs="${1:-3}"
for d in rel soft; do
  if [[ ! -x build-$d/bin/fraktal ]]; then
    extra=()
    [[ $d == soft ]] && extra=(-DQUARVEL_EXTENDED=soft)
    cmake -S . -B "build-$d" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${extra[@]}" >/dev/null
    cmake --build "build-$d" -j "${QUARVEL_JOBS:-$(nproc)}" --target fraktal >/dev/null
  fi
done
[[ -f build-web/threads/fraktal.wasm && -f build-web/single/fraktal.wasm ]] || tools/build-web.sh >/dev/null
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
best() {  # the best wall time of $runs headless runs of the command
  local b="" t
  for ((i = 0; i < runs; i++)); do
    t=$( { TIMEFORMAT=%R; time (cd "$drive" && PC_DISPLAY=headless PC_KEYS=x PC_DRIVE_C="$drive" "$@" >/dev/null 2>&1); } 2>&1 )
    if [[ -z $b ]] || awk -v a="$t" -v b="$b" 'BEGIN { exit !(a < b) }'; then b=$t; fi
  done
  echo "$b"
}
echo "native x87, all cores ($(nproc)):   $(best "$PWD/build-rel/bin/fraktal") s"
echo "native x87, one core:              $(best taskset -c 0 "$PWD/build-rel/bin/fraktal") s"
soft_all=$(best "$PWD/build-soft/bin/fraktal")
soft_one=$(best taskset -c 0 "$PWD/build-soft/bin/fraktal")
echo "native soft, all cores ($(nproc)):  $soft_all s"
echo "native soft, one core:             $soft_one s"
awk -v a="$soft_all" -v o="$soft_one" 'BEGIN { printf "goal for the page: threads %.3f s, one thread %.3f s\n", 3 * a + 0.15, 3 * o + 0.15 }'
for e in "${engines[@]}"; do
  pre=()
  [[ $e == webkit* ]] && pre=(xvfb-run -a -s "-screen 0 1600x1200x24")
  QUARVEL_ENGINE="$e" "${pre[@]}" node tests/web/bench.mjs "$runs" 2> >(grep -v 'WARNING\|^$' >&2)
done
