#!/usr/bin/env bash
# Mutation testing: plants small faults one at a time and reports those the
# tests let through (docs/testing.md, "Mutation testing").
#
# Usage: tools/mutate.sh [options] FILE...
#   C++ sources go to tools/mutate.py (options: --max N, --lines A-B, --seed S, --timeout
#   SECONDS, --dir FOLDER, --tests REGEX --targets T1,T2, --list, -j N; see
#   tools/mutate.py --help); each mutant is built in build-mutate (Ninja) and
#   run against the tests that cover its file.
#   Files under web/ go to StrykerJS (tests/web/stryker.config.mjs), whose
#   command runner runs the browser tests against each mutant; the options
#   then are the browser tests to run (--tests REGEX, a name pattern of
#   tests/web/web_test.mjs; default: all) and --max N is ignored.
# Not part of CI: a run takes minutes to hours (see docs/testing.md).
set -euo pipefail
cd "$(dirname "$0")/.."

need() {
  command -v "$1" >/dev/null || { echo "mutate: $1 is missing (Debian: apt-get install $2)" >&2; exit 2; }
}

cpp=() web=() opts=() webtests=""
while (($#)); do
  case "$1" in
    --max | --seed | --timeout | --dir | --targets | --lines | -j | --jobs) opts+=("$1" "$2"); shift 2 ;;
    --tests) opts+=("$1" "$2"); webtests="$2"; shift 2 ;;
    --list) opts+=("$1"); shift ;;
    -h | --help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "mutate: unknown option $1" >&2; exit 2 ;;
    web/*) web+=("$1"); shift ;;
    *) cpp+=("$1"); shift ;;
  esac
done
((${#cpp[@]} + ${#web[@]})) || { sed -n '2,14p' "$0"; exit 2; }

if ((${#cpp[@]})); then
  need python3 python3
  need cmake cmake
  need ninja ninja-build
  need g++ g++
  python3 tools/mutate.py "${opts[@]}" "${cpp[@]}"
fi

if ((${#web[@]})); then
  need node nodejs
  need npm npm
  # The browser tests need chromium and a native build of the programs.
  tools/install-deps.sh --web
  [[ -x build/bin/palshow ]] || tools/build.sh build
  [[ -f build-web/index.html ]] || tools/build-web.sh
  (cd tests/web && { [[ -x node_modules/.bin/stryker ]] || npm ci --no-audit --no-fund; })
  node -e 'process.exit(+process.versions.node.split(".")[0] >= 20 ? 0 : 1)' ||
    { echo "mutate: StrykerJS needs node 20 or newer (this is $(node --version))" >&2; exit 2; }
  mutate=$(IFS=,; echo "${web[*]}")
  # Stryker copies the repository into a sandbox and runs the command there
  # once per mutant: the page is built from the mutated web/ and the browser
  # tests run against it.
  QUARVEL_NATIVE_BIN="$PWD/build/bin" QUARVEL_WEB_TESTS="$webtests" \
    tests/web/node_modules/.bin/stryker run tests/web/stryker.config.mjs --mutate "$mutate"
fi
