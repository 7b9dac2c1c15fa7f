#!/usr/bin/env bash
# Fetches the Debian sources of the image libraries the native `quarvel
# frompng` links (zlib, libpng, libjpeg-turbo, libimagequant), so that the
# page's tools build the same code to WebAssembly. The versions are those of
# the installed -dev packages (the native build's), or, where Debian's
# archive does not give that one, the newest it gives of the same upstream
# version (told on standard error). apt-get runs on lists of its own under
# DIR; nothing of the system's apt is changed. A folder already fetched for
# its version is kept.
# Needs dpkg-source (dpkg-dev) to unpack the sources with Debian's patches.
# Usage: tools/web-libs.sh DIR   (DIR/<source package>/ is each source)
set -euo pipefail
dir=${1:?usage: tools/web-libs.sh DIR}
command -v dpkg-source >/dev/null ||
  { echo "web-libs.sh: unpacking Debian's sources needs dpkg-source (dpkg-dev: tools/install-deps.sh --web)" >&2; exit 1; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# source package, the -dev package whose version is wanted
libs=("zlib zlib1g-dev" "libpng1.6 libpng-dev" "libjpeg-turbo libjpeg62-turbo-dev" "libimagequant libimagequant-dev")

apt_dir=$dir/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Get::List-Cleanup=0)
# As root, apt would hand the downloads to its own user, who cannot write here.
[[ $(id -u) -eq 0 ]] && apt_opts+=(-o APT::Sandbox::User=root)
updated=no
# The sources of Debian's own archives, as this machine's apt names them
# (the entries of its bookworm suites, one-line and deb822 forms).
apt_update() {
  [[ $updated == yes ]] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  local f suites='^bookworm(-updates|-security)?$'
  : >"$apt_dir/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    awk -v s="$suites" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ s) { sub(/^deb/, "deb-src"); print; next } }' \
      "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk -v s="$suites" 'BEGIN { RS = ""; ORS = "\n\n" } {
        n = split($0, line, "\n"); deb = 0; ours = 0; out = ""
        for (i = 1; i <= n; i++) {
          if (line[i] ~ /^Types:/) { deb = line[i] ~ /[ \t]deb([ \t]|$)/; line[i] = "Types: deb-src" }
          if (line[i] ~ /^Suites:/) { m = split(line[i], w, /[ \t]+/); for (j = 2; j <= m; j++) if (w[j] ~ s) ours = 1 }
          if (line[i] !~ /^Enabled:/) out = out line[i] "\n"
        }
        if (deb && ours) print out }' "$f" >>"$apt_dir/sources.list.d/debian.sources"
  done
  [[ -s $apt_dir/sources.list || -s $apt_dir/sources.list.d/debian.sources ]] ||
    { echo "web-libs.sh: this machine's apt names no archive of Debian's bookworm suites" >&2; exit 1; }
  apt-get "${apt_opts[@]}" update -qq
  updated=yes
}

for lib in "${libs[@]}"; do
  read -r src dev <<<"$lib"
  # (one line for each architecture installed)
  want=$(dpkg-query -W -f='${source:Version}\n' "$dev" 2>/dev/null | head -1)
  [[ -n $want ]] || { echo "web-libs.sh: $dev is not installed (tools/install-deps.sh)" >&2; exit 1; }
  # .version: the version wanted, then the one fetched
  [[ -f $dir/$src/.version ]] && [[ $(cut -d' ' -f1 "$dir/$src/.version") == "$want" ]] && continue
  apt_update
  # The wanted version first, then the others of its upstream version, newest first.
  upstream=${want#*:}
  upstream=${upstream%-*}
  mapfile -t versions < <(apt-cache "${apt_opts[@]}" showsrc "$src" 2>/dev/null | sed -n 's/^Version: //p' |
    sort -u | sort -r -V | awk -v w="$want" -v u="$upstream" '{v=$0; sub(/^[0-9]+:/,"",v); sub(/-[^-]*$/,"",v)} v==u && $0!=w')
  rm -rf "${dir:?}/$src" "$dir/fetch"
  mkdir -p "$dir/fetch"
  got=""
  for v in "$want" "${versions[@]}"; do
    if (cd "$dir/fetch" && apt-get "${apt_opts[@]}" source -qq "$src=$v" >/dev/null 2>&1); then got=$v; break; fi
    rm -rf "$dir/fetch" && mkdir -p "$dir/fetch"
  done
  [[ -n $got ]] || { echo "web-libs.sh: Debian's archive gives no source of $src $upstream" >&2; exit 1; }
  [[ $got == "$want" ]] ||
    echo "web-libs.sh: the archive does not give the source of $src $want (installed); building $got" >&2
  mv "$(find "$dir/fetch" -mindepth 1 -maxdepth 1 -type d | head -1)" "$dir/$src"
  echo "$want $got" >"$dir/$src/.version"
  rm -rf "$dir/fetch"
done
# The lists were for this fetch; the sources are what is kept.
rm -rf "$apt_dir"
