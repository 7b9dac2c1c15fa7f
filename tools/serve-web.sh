#!/usr/bin/env bash
# Serves the page that tools/build-web.sh made, with the headers that let it
# use WebAssembly threads, at http://127.0.0.1:8094/ (or the port given).
# Usage: tools/serve-web.sh [port] [--plain]
#   --plain: without those headers, as any static web server serves files
#   (the page's service worker then makes it cross-origin isolated itself)
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build-web/index.html ]] || { echo "serve-web.sh: build-web/ has no page; run tools/build-web.sh first" >&2; exit 1; }
port=8094
flags=()
for arg in "$@"; do
  case "$arg" in
    --plain|--not-isolated) flags+=(--plain) ;;
    *[!0-9]*|'') echo "serve-web.sh: unknown option \"$arg\" (a port or --plain)" >&2; exit 2 ;;
    *) port="$arg" ;;
  esac
done
exec node tools/serve-web.mjs build-web "$port" "${flags[@]}"
