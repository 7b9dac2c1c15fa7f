#!/usr/bin/env bash
# Builds the Debian package of the tool set into build-deb/: quarvel_*.deb
# and its -dbgsym package, with debhelper from a copy of the sources (the
# files git knows, as they stand) and packaging/debian/, then checks it with
# lintian (errors fail). Usage: tools/build-deb.sh [--keep]
# --keep leaves the sources and the package's build folder in build-deb/
# (named in build-deb/build-folder), for tests of that build.
# DEBFULLNAME and DEBEMAIL name the maintainer; QUARVEL_HOMEPAGE the home page.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=no
[[ ${1:-} == --keep ]] && keep=yes
tools/install-deps.sh --deb

version=$(sed -n 's/^project(quarvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
maintainer="${DEBFULLNAME:-Quarvel developers} <${DEBEMAIL:-quarvel@users.noreply.github.com}>"
homepage="${QUARVEL_HOMEPAGE:-https://github.com/quarvel/quarvel94}"
out=build-deb
src=$out/quarvel-$version
rm -rf "$out"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard | grep -zv '^packaging/' |
  xargs -0 tar -c --no-recursion -f - | tar -x -C "$src"
cp -r packaging/debian "$src/debian"
sed -i "s|@MAINTAINER@|$maintainer|; s|@HOMEPAGE@|$homepage|" "$src/debian/control" "$src/debian/copyright"
cat > "$src/debian/changelog" <<CHANGES
quarvel ($version) unstable; urgency=medium

  * The tool set as of commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown).

 -- $maintainer  $(date -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")
CHANGES
(cd "$src" && DEB_BUILD_OPTIONS="parallel=${QUARVEL_JOBS:-$(nproc)}" dpkg-buildpackage -b -us -uc)
if [[ $keep == yes ]]; then
  echo "$src/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" >"$out/build-folder"
else
  rm -rf "$src"
fi
ls -l "$out"/*.deb
lintian --fail-on error "$out"/quarvel_"$version"_*.changes
