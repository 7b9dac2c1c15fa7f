#!/usr/bin/env bash
# The main job: builds the programs, quarvel and the window and video modules
# (Release, no tests, so no GoogleTest) and runs fraktal. With a display it
# opens the window; without one it runs headless and leaves its picture as a
# PNG. A build folder that tools/test.sh configured (with its tests) is kept
# as it is, and only the programs are brought up to date in it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source tools/programs.sh
if [[ -f build/CMakeCache.txt ]]; then
  cmake --build build -j "$(nproc)" --target "${programs[@]}" quarvel \
    $(grep -q '^QUARVEL_MODULES:BOOL=ON' build/CMakeCache.txt && echo pc_window pc_video)
else
  tools/build.sh build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi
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
