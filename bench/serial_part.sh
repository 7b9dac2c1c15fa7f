#!/usr/bin/env bash
# fraktal's serial part by Amdahl's law, T(n) = s + p/n: whole headless runs
# of view 31 (fraktal_bench's BM_WholeRunOnThreads) on one thread and on all
# the cores this process may use (taskset counts), beside the program's
# thread alone per pixel, a run without the picture (what every run spends
# besides its scan) and the plain one-thread loop, from one or more
# Release builds in turn, so that builds compared see the same load.
# Usage: bench/serial_part.sh [ROUNDS] BUILD...
#   ROUNDS: how often each build's benchmark runs (5 by default); each round
#   is itself the mean of many runs. The figures are the best, median and
#   worst round's; s = (n·T(n) − T(1)) / (n − 1) and p = (T(1) − T(n))·n / (n − 1),
#   from the best rounds and from the medians (other work on the machine
#   slows T(n) far more than T(1): the best rounds are the machine's own).
set -euo pipefail
rounds=5
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  rounds="$1"
  shift
fi
[[ $# -ge 1 ]] || { echo "usage: bench/serial_part.sh [ROUNDS] BUILD..." >&2; exit 2; }
filter='^BM_(RunWithoutPicture|ProgramThreadPerPixel|WholeRunPlainLoop/31/|WholeRunOnThreads/31/)'
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for build in "$@"; do
  [[ -x "$build/bin/fraktal_bench" ]] || { echo "serial_part.sh: no $build/bin/fraktal_bench" >&2; exit 1; }
done

# Rounds in turn over the builds; each round's lines: name, time, "ms", ...
# (the benchmark gives these in ms).
for ((r = 1; r <= rounds; ++r)); do
  for ((b = 1; b <= $#; ++b)); do
    bin="$(cd "${!b}" && pwd)/bin/fraktal_bench"
    (cd "$out" && "$bin" --benchmark_filter="$filter" --benchmark_format=console --benchmark_color=false 2>/dev/null) |
      grep '^BM_' >>"$out/$b.txt"
  done
done

for ((b = 1; b <= $#; ++b)); do
  echo "== ${!b} ($rounds rounds)"
  awk '
    { t[$1, ++n[$1]] = $2 + 0; names[$1] = 1 }
    function sorted(name,   i, j, x) {  # the rounds of name, ascending, into v[1..n[name]]
      for (i = 1; i <= n[name]; ++i) v[i] = t[name, i]
      for (i = 2; i <= n[name]; ++i)
        for (j = i; j > 1 && v[j - 1] > v[j]; --j) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
    }
    function best(name) { sorted(name); return v[1] }
    function median(name) { sorted(name); return n[name] % 2 ? v[(n[name] + 1) / 2] : (v[n[name] / 2] + v[n[name] / 2 + 1]) / 2 }
    function worst(name) { sorted(name); return v[n[name]] }
    function line(what, name, scale, fmt) {
      printf "%-28s " fmt " " fmt " " fmt "\n", what, best(name) * scale, median(name) * scale, worst(name) * scale
    }
    END {
      for (name in names) {
        if (name ~ /RunWithoutPicture/) bare = name
        else if (name ~ /ProgramThreadPerPixel/) pixel = name
        else if (name ~ /PlainLoop/) plain = name
        else if (name ~ /WholeRunOnThreads\/31\/1\//) one = name
        else if (name ~ /WholeRunOnThreads\/31\//) { all = name; split(name, part, "/"); cores = part[3] + 0 }
      }
      printf "%-28s %8s %8s %8s\n", "", "best", "median", "worst"
      if (bare != "") line("run without the picture, ms", bare, 1, "%8.3f")
      if (pixel != "") line("program thread, ns a pixel", pixel, 1e6 / 786432, "%8.2f")
      if (plain != "") line("plain loop, ms", plain, 1, "%8.1f")
      if (one == "" || all == "") { print "no whole runs on threads in this build"; exit }
      line("T(1), ms", one, 1, "%8.2f")
      line("T(" cores "), ms", all, 1, "%8.2f")
      if (cores > 1) {
        printf "%-28s %8.2f %8.2f\n", "serial part s, ms", (cores * best(all) - best(one)) / (cores - 1),
          (cores * median(all) - median(one)) / (cores - 1)
        printf "%-28s %8.1f %8.1f\n", "parallel part p, ms", (best(one) - best(all)) * cores / (cores - 1),
          (median(one) - median(all)) * cores / (cores - 1)
      } else print "one core only: no serial part to work out"
    }' "$out/$b.txt"
done
