#!/usr/bin/env bash
# The browser tests: builds the page (tools/build-web.sh) and runs it in
# headless browsers against the headless programs of a native build:
# chromium and firefox-esr through puppeteer-core, WebKitGTK's MiniBrowser
# through WebKitWebDriver under xvfb-run (tests/web/browser.mjs), with its
# default settings (webkit: no SharedArrayBuffer, one thread) and with
# SharedArrayBuffer switched on (webkit-sab: threads). Several engines run
# side by side, each its own browser, its output in BUILD/web-tests/ENGINE.log,
# printed when it ends.
# Usage: tools/test-web.sh [--engine LIST] [native build folder, default build]
#   LIST: chromium, firefox, webkit, webkit-sab, all (the four), comma-separated;
#   default $QUARVEL_ENGINE, else all.
# In CI (CI=true) with no engine named: the whole suite in chromium and, side
# by side, a subset in the other three (QUARVEL_WEB_SUBSET=1, web_test.mjs),
# to stay within CI's time on 2 cores; --engine all runs everything anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
engines="${QUARVEL_ENGINE:-all}"
subset=no
if [[ ${1:-} == --engine ]]; then
  engines="$2"
  shift 2
elif [[ ${CI:-} == true && -z ${QUARVEL_ENGINE:-} ]]; then
  subset=yes
fi
[[ $engines == all ]] && engines="chromium,firefox,webkit,webkit-sab"
IFS=, read -r -a engines <<<"$engines"
for e in "${engines[@]}"; do
  case "$e" in
    chromium | firefox | webkit | webkit-sab) ;;
    *) echo "test-web.sh: unknown engine \"$e\" (chromium, firefox, webkit, webkit-sab, all)" >&2; exit 2 ;;
  esac
done
native="${1:-build}"
tools/install-deps.sh --web
[[ -x "$native/bin/palshow" ]] || tools/build.sh "$native"
tools/build-web.sh
one() {
  local e="$1" pre=() part=0
  [[ $subset == yes && $e != chromium ]] && part=1
  # WebKitGTK's MiniBrowser needs a display (its window holds the page).
  [[ $e == webkit* ]] && pre=(xvfb-run -a -s "-screen 0 1600x1200x24")
  QUARVEL_ENGINE="$e" QUARVEL_WEB_SUBSET=$part QUARVEL_NATIVE_BIN="$PWD/$native/bin" \
    "${pre[@]}" node --test --test-concurrency=1 tests/web/web_test.mjs
}
if ((${#engines[@]} == 1)); then
  one "${engines[0]}"
  exit
fi
# The logs beside the native build: build-web/ holds the page's files only
# (the service worker keeps every file at its top).
logs="$native/web-tests"
mkdir -p "$logs"
pids=()
for e in "${engines[@]}"; do
  (SECONDS=0; rc=0; one "$e" >"$logs/$e.log" 2>&1 || rc=$?; echo "test-web.sh: $e took ${SECONDS} s" >>"$logs/$e.log"; exit $rc) &
  pids+=($!)
  sleep 2  # xvfb-run -a takes the first free display: one at a time
done
failed=()
for i in "${!engines[@]}"; do
  if ! wait "${pids[$i]}"; then failed+=("${engines[$i]}"); fi
  echo "=== ${engines[$i]}"
  cat "$logs/${engines[$i]}.log"
done
if ((${#failed[@]})); then
  echo "test-web.sh: failed in ${failed[*]}" >&2
  exit 1
fi
