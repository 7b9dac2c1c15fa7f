#!/usr/bin/env bash
# Runs fraktal, unkraut and ringe headless from a build's bin folder and lists
# the SHA-256 of everything they leave (fraktal's picture file, the traces,
# every screen shot), one line per file: builds that compute alike list the
# same lines. fraktal's picture file must have the known digest.
# Usage: tools/outputs.sh BIN_DIR OUT_DIR [RUNNER]   (RUNNER: e.g. qemu-aarch64)
# Writes OUT_DIR/outputs.sha256; exit status 1 when a run or the digest fails.
set -euo pipefail
bin="$(cd "$1" && pwd)"
out="$2"
runner="${3:-}"
fraktal_sha=7748bfbd4911aef617cd87751608ce7852640b64f61c13a6de523fcc6df294fd
rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# run NAME PROGRAM GRAPHICS KEYS: one headless run in its own drive C:.
run() {
  local name="$1" program="$2" graphics="$3" keys="$4" dir="$out/$1" code=0
  mkdir -p "$dir/c"
  (cd "$dir/c" && env -i PATH="$PATH" PC_DISPLAY=headless PC_GRAPHICS="$graphics" PC_KEYS="$keys" \
    PC_SHOTS="$dir/shots" PC_TRACE="$dir/trace.txt" PC_DRIVE_C=. $runner "$bin/$program") || code=$?
  if [[ $code -ne 0 ]]; then
    echo "outputs.sh: $program ($name) ended with code $code" >&2
    return 1
  fi
}

steps() { local n=$1 s=""; for ((i = 0; i < n; i++)); do s+="s"; done; printf '%s' "$s"; }
weed="x$(steps 1)<ret>$(steps 5)<ret>$(steps 19)<ret>$(steps 65)<ret>$(steps 211)<ret>"

status=0
run fraktal fraktal 640x480 x || status=1
for mode in 640x480 640x350 640x200; do
  run "unkraut-$mode" unkraut "$mode" "$weed" || status=1
  run "ringe-$mode" ringe "$mode" x || status=1
done
(cd "$out" && find . -type f -not -name outputs.sha256 | LC_ALL=C sort | xargs sha256sum) > "$out/outputs.sha256"
got=$(sha256sum "$out/fraktal/c/X" 2>/dev/null | cut -d' ' -f1 || true)
if [[ "$got" != "$fraktal_sha" ]]; then
  echo "outputs.sh: fraktal's picture file has SHA-256 ${got:-none}, not $fraktal_sha" >&2
  status=1
fi
echo "$(wc -l < "$out/outputs.sha256") files listed in $out/outputs.sha256"
exit $status
