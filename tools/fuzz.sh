#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and
# runs each for a bounded time from its committed corpus; fails on any
# finding (a crash, a broken property, a leak, a timeout). The page's reader
# of its address (web/link.mjs, JavaScript) is the target link: a randomized
# run under node (fuzz/link_fuzz.mjs) for the same time.
# Usage: tools/fuzz.sh [seconds per target, default 20] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
dir=build-fuzz
cc=$(command -v clang-14 || command -v clang)
cxx=$(command -v clang++-14 || command -v clang++)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_CXX_COMPILER="$cxx" -DQUARVEL_FUZZ=ON \
  -DQUARVEL_DIRS="pc;shared;palshow;diashow" >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(keyscript settings dosname number picture slide palette link)
fi
built=()
for t in "${targets[@]}"; do
  if [[ $t != link ]]; then
    built+=("${t}_fuzz")
  elif ! command -v node >/dev/null; then
    echo "fuzz.sh: the target link runs on node: install it (tools/install-deps.sh --web)" >&2
    exit 2
  fi
done
((${#built[@]} == 0)) || cmake --build "$dir" -j "$(nproc)" --target "${built[@]}"

# The picture readers take whole picture files.
declare -A max_len=([picture]=800000 [slide]=800000 [palette]=31000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One target: its own copy of the corpus (new inputs go to the copy, not the
# committed corpus); its exit status in $work/$t.status.
fuzz_one() {
  local t="$1"
  mkdir -p "$work/$t"
  cp -r "fuzz/corpus/$t/." "$work/$t/"
  local code=0
  if [[ $t == link ]]; then
    (cd "$work" && node "$root/fuzz/link_fuzz.mjs" "$seconds" "$work/$t" >"$work/$t.log" 2>&1) || code=$?
    echo "$code" >"$work/$t.status"
    return
  fi
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$root/$dir/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len="${max_len[$t]:-4096}" -print_final_stats=1 "$work/$t" >"$work/$t.log" 2>&1) || code=$?
  echo "$code" >"$work/$t.status"
}
root=$PWD
# As many targets at a time as there are cores: each is one process.
jobs=$(nproc)
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  fuzz_one "$t" &
done
wait
status=0
for t in "${targets[@]}"; do
  if [[ "$(cat "$work/$t.status")" == 0 ]]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
    echo "fuzz $t: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    echo "fuzz $t: FINDING"
    tail -n 40 "$work/$t.log"
    status=1
  fi
done
exit $status
