#!/usr/bin/env bash
# The arm64 build (no x87: the extended reals in integers), made with
# Debian's cross compiler and checked under qemu-aarch64: its tests, and the
# programs' outputs (fraktal's picture file, unkraut's and ringe's traces and
# shots in every mode) against those of the x86 build in REFERENCE.
# Usage: tools/test-arm64.sh REFERENCE_BUILD [--tests|--all]
#   without an option (CI): the programs and the extended reals' own tests
#   (the arithmetic that differs from x86), then the outputs;
#   --tests: every test except fraktal's runs of the built program and the two
#   longest kernel tests (each many minutes under emulation; fraktal's picture
#   file is checked by the outputs instead); --all: every test.
set -euo pipefail
cd "$(dirname "$0")/.."
reference="$1"
mode="${2:-}"
case "$mode" in
  "" | --tests | --all) ;;
  *) echo "test-arm64.sh: unknown option \"$mode\" (--tests, --all)" >&2; exit 2 ;;
esac
tools/install-deps.sh --arm64
source tools/programs.sh
cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=tools/cross/aarch64-linux-gnu.cmake -DQUARVEL_MODULES=OFF \
  "-DQUARVEL_DIRS=pc;shared;$program_dirs" -DQUARVEL_TEST_TIMEOUT=7200 >/dev/null
export QUARVEL_TEST_RUNNER
QUARVEL_TEST_RUNNER="$(command -v qemu-aarch64)"
# Install.*: the install tree is made and checked by the x86 build only.
long='Install\.|Certified\.RootBoundIsAnUpperBound|CountWorkers\.EveryViewEqualsThePlainIteration|Fraktal(Faults|Signals)?\.'
case "$mode" in
  "")
    # Compiling every test for arm64 costs CI more than the few that can
    # differ from x86 are worth: those of the arithmetic itself.
    cmake --build build-arm64 -j "$(nproc)" --target "${programs[@]}" extended_tests
    "$QUARVEL_TEST_RUNNER" build-arm64/bin/extended_tests
    ;;
  --tests)
    cmake --build build-arm64 -j "$(nproc)"
    ctest --test-dir build-arm64 --output-on-failure -j "$(nproc)" -LE sameness -E "$long"
    ;;
  --all)
    cmake --build build-arm64 -j "$(nproc)"
    ctest --test-dir build-arm64 --output-on-failure -j "$(nproc)" -LE sameness -E 'Install\.'
    ;;
esac
bash tools/outputs.sh build-arm64/bin build-arm64/outputs "$QUARVEL_TEST_RUNNER"
[[ -f "$reference/outputs/outputs.sha256" ]] || bash tools/outputs.sh "$reference/bin" "$reference/outputs"
diff "$reference/outputs/outputs.sha256" build-arm64/outputs/outputs.sha256
echo "arm64: the programs' outputs equal the x86 build's"
