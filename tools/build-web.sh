#!/usr/bin/env bash
# Builds the five programs to WebAssembly (extended reals in integers) and lays out the page in build-web/:
# tools/ (the host command's render, frompng and slides, for the page, on one
# thread and with threads; the
# image libraries from Debian's sources, fetched once into build-web/cmake-sources/),
# threads/ (WebAssembly threads, for a cross-origin isolated page) and
# single/ (one thread), beside the page itself.
# Usage: tools/build-web.sh [threads|single]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"  # where Debian's emcc finds its modules
out=build-web
variants=("${@:-threads single}")
read -r -a variants <<<"${variants[*]}"
source tools/programs.sh
mkdir -p "$out"
for v in "${variants[@]}"; do
  case "$v" in
    threads) threads=ON ;;
    single) threads=OFF ;;
    *) echo "build-web.sh: unknown variant \"$v\" (threads or single)" >&2; exit 2 ;;
  esac
  bash tools/web-libs.sh "$out/cmake-sources"
  libs=(-DQUARVEL_WEB_LIBS="$PWD/$out/cmake-sources")
  emcmake cmake -S . -B "$out/cmake-$v" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUARVEL_WEB_THREADS=$threads -DQUARVEL_EXTENDED=soft "${libs[@]}" >/dev/null
  targets=("${programs[@]}")
  # the page's tools: one thread anywhere, or threads where the page runs them
  [[ $v == single ]] && targets+=(quarvel-tools) || targets+=(quarvel-tools-threads)
  cmake --build "$out/cmake-$v" -j "${QUARVEL_JOBS:-$(nproc)}" --target "${targets[@]}"
  rm -rf "${out:?}/$v"
  mkdir -p "$out/$v"
  for p in "${programs[@]}"; do
    for f in "$out/cmake-$v/bin/$p".{js,wasm,worker.js}; do
      [[ -f "$f" ]] && cp "$f" "$out/$v/"
    done
  done
  mkdir -p "$out/tools"
  if [[ $v == single ]]; then
    rm -f "$out/tools/quarvel-tools".*
    cp "$out/cmake-$v/bin/quarvel-tools".{js,wasm} "$out/tools/"
  else
    rm -f "$out/tools/quarvel-tools-threads".*
    cp "$out/cmake-$v/bin/quarvel-tools-threads".{js,wasm,worker.js} "$out/tools/"
  fi
done
# PNG icons for home screens that take no SVG (iOS, Android), drawn from the
# SVG at build time.
for size in 192 512; do rsvg-convert -w $size -h $size web/icon.svg -o "$out/icon-$size.png"; done
rsvg-convert -w 180 -h 180 -b '#1d1f24' web/icon.svg -o "$out/apple-touch-icon.png"
# The page's own files beside the builds, the kinds of message written into
# its workers and the service worker's lists (tools/web-page.mjs).
node tools/web-page.mjs web "$out"
# Each text file and module also as NAME.br and NAME.gz, for a server that
# sends them to a browser that takes them (tools/serve-web.mjs; a static host's
# own, e.g. nginx's gzip_static and brotli_static), made again for each build.
find "$out" -maxdepth 2 \( -name '*.br' -o -name '*.gz' \) -not -path "$out/cmake-*" -delete
find "$out" -maxdepth 1 -type f -regextype posix-extended -regex '.*\.(html|js|mjs|css|svg|webmanifest|json)' -print0 \
  | xargs -0 -r -n 1 -P "${QUARVEL_JOBS:-$(nproc)}" sh -c 'gzip -9 -n -k -f "$0" && brotli -q 11 -f -k "$0"'
for d in threads single tools samples; do
  [[ -d "$out/$d" ]] || continue
  find "$out/$d" -maxdepth 1 -type f -regextype posix-extended -regex '.*\.(js|wasm|json)' -print0 \
    | xargs -0 -r -n 1 -P "${QUARVEL_JOBS:-$(nproc)}" sh -c 'gzip -9 -n -k -f "$0" && brotli -q 11 -f -k "$0"'
done
echo "build-web.sh: the page is $out/index.html (serve it with tools/serve-web.sh)"
