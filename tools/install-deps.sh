#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if missing.
# Usage: tools/install-deps.sh [--tests] [--deb] [--web] [--arm64]
#   --tests  GoogleTest and the benchmark library, the console fonts (the font
#            test reads them), and what the end-to-end,
#            window and install tests use (without it: what the programs need)
#   --deb    what tools/build-deb.sh builds and checks the package with
#            (dpkg-buildpackage wants build-essential besides debhelper)
#   --web    emscripten for the WebAssembly build, dpkg-dev (tools/web-libs.sh
#            unpacks Debian's sources of the image libraries with it), rsvg-convert
#            (the PNG icons) and brotli (the precompressed files), the
#            browsers the browser tests drive (chromium, firefox-esr,
#            webkit2gtk-driver with WebKitGTK's MiniBrowser, xvfb for its
#            window; WebKitGTK's Python bindings for tests/web/webkit-kept.py,
#            the WebKit browser that keeps its storage) and their npm
#            packages (tests/web/node_modules)
#   --arm64  the cross compiler for 64-bit ARM, its libraries (Debian
#            multiarch: qemu-aarch64 loads the C++ run time of libstdc++6:arm64,
#            not the cross sysroot's) and qemu-aarch64 to run what it makes
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libjpeg-dev libcli11-dev libimagequant-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev)
web=no
arm64=no
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=(libgtest-dev googletest libbenchmark-dev console-setup-linux desktop-file-utils appstream gcc perl libx11-dev xvfb xauth xdotool x11-apps x11-utils shared-mime-info libglib2.0-bin imagemagick man-db ffmpeg clang-14 libclang-rt-14-dev) ;;
    --deb) packages+=(build-essential debhelper dpkg-dev fakeroot lintian) ;;
    --web) packages+=(emscripten dpkg-dev chromium firefox-esr webkit2gtk-driver gir1.2-webkit2-4.1 python3-gi xvfb xauth librsvg2-bin brotli); web=yes ;;
    --arm64) packages+=(g++-aarch64-linux-gnu qemu-user libc6-dev:arm64 libstdc++6:arm64 libpng-dev:arm64 libgtest-dev:arm64); arm64=yes ;;
    *) echo "install-deps.sh: unknown option \"$arg\" (--tests, --deb, --web, --arm64)" >&2; exit 2 ;;
  esac
done
# The browser tests run on node and npm; any working ones will do.
if [[ $web == yes ]] && ! { command -v node && command -v npm; } >/dev/null; then packages+=(nodejs npm); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
if [[ $arm64 == yes ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ $web == yes && ! -d tests/web/node_modules/puppeteer-core ]]; then
  # puppeteer-core drives the system's chromium; it downloads no browser.
  # (The development packages are StrykerJS's, which tools/mutate.sh installs.)
  (cd tests/web && npm ci --omit=dev --no-audit --no-fund --loglevel=error >/dev/null)
fi
