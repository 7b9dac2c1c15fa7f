#!/usr/bin/env bash
# The main job: builds everything and runs fraktal. With a display it opens
# the window; without one it runs headless and leaves its picture as a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh build
mkdir -p out
headless() {
  rm -rf out/shots
  (cd out && PC_DISPLAY=headless PC_KEYS=x PC_SHOTS=shots PC_WAV=fraktal.wav PC_DRIVE_C=. ../build/bin/fraktal)
  echo "Picture: $(pwd)/out/shots/0001.png (picture file: out/X, sound: out/fraktal.wav)"
}
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && "${PC_DISPLAY:-}" != headless ]]; then
  echo "fraktal opens its window; the picture file lands in out/X. Press a key when it is done."
  code=0
  (cd out && PC_DISPLAY=window PC_DRIVE_C=. ../build/bin/fraktal) || code=$?
  if [[ $code -eq 4 ]]; then
    echo "No window could be opened; running headless instead."
    headless
  fi
else
  headless
fi
