#!/usr/bin/env bash
# Serves the page that tools/build-web.sh made, with the headers that let it
# use WebAssembly threads, at http://127.0.0.1:8094/ (or the port given).
# Usage: tools/serve-web.sh [port] [--not-isolated]
#   --not-isolated: without those headers, as a plain web server would (the
#   page then runs its one-thread build)
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build-web/index.html ]] || { echo "serve-web.sh: build-web/ has no page; run tools/build-web.sh first" >&2; exit 1; }
exec node tools/serve-web.mjs build-web "${1:-8094}" "${@:2}"
