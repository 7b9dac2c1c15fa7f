#!/usr/bin/env bash
# Runs every test: unit and end-to-end tests, the window tests under Xvfb
# (a window's sessions replayed headless among them),
# the web page in headless chromium (all of it) and firefox and WebKit (a
# subset: tools/test-web.sh --engine all runs all), the Debian package and lintian, its
# build (without tests) installed into an empty prefix, the tests with the software
# extended reals and on arm64 under emulation, the same tests again under
# AddressSanitizer and UBSan, and each fuzz target for 20 s.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's start, with the time so far, to see where a run's time goes.
at() { echo "test.sh: $* (at ${SECONDS} s)"; }
# The processor, and which of the certified kernel's instruction sets it has
# (the tests run the kernels it has).
echo "processor: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs);" \
  "has: $(grep -m1 -o -w -E 'avx512f|avx2|fma' /proc/cpuinfo | sort -u | xargs || true)"
tools/install-deps.sh --tests --deb --web --arm64
# The folder the main job may have configured without tests gets them here.
at "the build with tests"
tools/build.sh build -DBUILD_TESTING=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"
at "the window under Xvfb"
bash tests/xvfb/window_e2e.sh build
bash tests/xvfb/replay_e2e.sh build
at "the web page"
bash tools/test-web.sh build
# The Debian package, checked by lintian (the launchers and the AppStream
# metadata were validated by ctest above, label desktop). Its build is one
# without tests (needs no GoogleTest): installed into an empty prefix and run
# from another folder.
at "the Debian package"
bash tools/build-deb.sh --keep
bash tests/install/install_test.sh "$(cat build-deb/build-folder)"
# The extended reals in integers instead of the x87: the suite again (the
# full-resolution sameness runs, plain loop against every kernel, only with
# the x87, where the plain loop is fast enough).
at "the software extended type"
tools/build.sh build-soft -DQUARVEL_EXTENDED=soft
ctest --test-dir build-soft --output-on-failure -j "$(nproc)" -LE sameness
# fraktal's picture file, unkraut's and ringe's traces and shots: the same
# with either type, and from the arm64 build under qemu-aarch64.
bash tools/outputs.sh build/bin build/outputs
bash tools/outputs.sh build-soft/bin build-soft/outputs
diff build/outputs/outputs.sha256 build-soft/outputs/outputs.sha256
at "arm64"
bash tools/test-arm64.sh build
at "the sanitizers"
tools/build.sh build-sanitize -DQUARVEL_SANITIZE=ON
# The full-resolution sameness of every view (label sameness) ran above; the
# kernels' own tests run here under the sanitizers.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" -LE sameness
at "fuzzing"
tools/fuzz.sh 20
at "all passed"
