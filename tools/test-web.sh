#!/usr/bin/env bash
# The browser tests: builds the page (tools/build-web.sh) and runs it in
# headless chromium against the headless programs of a native build.
# Usage: tools/test-web.sh [native build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
native="${1:-build}"
tools/install-deps.sh --web
[[ -x "$native/bin/palshow" ]] || tools/build.sh "$native"
tools/build-web.sh
QUARVEL_NATIVE_BIN="$PWD/$native/bin" node --test --test-concurrency=1 tests/web/web_test.mjs
