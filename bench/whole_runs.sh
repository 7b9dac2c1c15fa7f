#!/usr/bin/env bash
# Whole headless runs of fraktal, process start to the final key wait (the
# empty key script ends the run there): the plain one-thread loop and the
# default kernels in turn, in pairs, and the median of the pairs' ratios.
# Usage: bench/whole_runs.sh BUILD [PAIRS] [CPUS]
#   BUILD: a Release build folder; PAIRS: 5 by default; CPUS: a taskset list
#   (e.g. 0,1) to hold both runs of a pair to those cores.
set -euo pipefail
build="$1"
pairs="${2:-5}"
cpus="${3:-}"
bin="$(cd "$build" && pwd)/bin/fraktal"
drive="$(mktemp -d)"
trap 'rm -rf "$drive"' EXIT
cd "$drive"
pin=()
[[ -n "$cpus" ]] && pin=(taskset -c "$cpus")

# One run in microseconds (fraktal ends with 3: the script is used up at the
# final wait). The clock is bash's own, so that no other process is timed.
run() {
  local start end code=0
  start=${EPOCHREALTIME/[.,]/}
  FRAKTAL_KERNEL="$1" PC_DISPLAY=headless PC_KEYS= PC_DRIVE_C=. "${pin[@]}" "$bin" 2>/dev/null || code=$?
  end=${EPOCHREALTIME/[.,]/}
  if [[ $code -ne 3 || $(stat -c %s "$drive/X") -ne 787200 ]]; then
    echo "whole_runs.sh: the $1 run went wrong (exit $code)" >&2
    exit 1
  fi
  echo $((end - start))
}

ratios=()
echo "pair  plain ms  auto ms  ratio"
for ((i = 1; i <= pairs; ++i)); do
  plain=$(run plain)
  fast=$(run auto)
  ratio=$(awk -v p="$plain" -v f="$fast" 'BEGIN { printf "%.1f", p / f }')
  ratios+=("$ratio")
  awk -v i="$i" -v p="$plain" -v f="$fast" -v r="$ratio" 'BEGIN { printf "%4d  %8.1f  %7.1f  %5s\n", i, p / 1000, f / 1000, r }'
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { printf "median ratio %s (%d pairs%s)\n", r[int((NR + 1) / 2)], NR, "'"${cpus:+, cores $cpus}"'" }'
