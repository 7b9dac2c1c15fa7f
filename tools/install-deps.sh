#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if missing.
# Usage: tools/install-deps.sh [--tests]
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libjpeg-dev libcli11-dev libimagequant-dev libgtest-dev googletest libbenchmark-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(gcc perl libx11-dev xvfb xauth xdotool x11-apps imagemagick man-db ffmpeg clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
