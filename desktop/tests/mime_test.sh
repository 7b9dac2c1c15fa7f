#!/usr/bin/env bash
# The tool set's file types as a desktop sees them: mime.xml installed into a
# data folder of its own, the database made with update-mime-database, each
# file's type as GIO tells it; and palshow's launcher opens the picture file.
# Usage: mime_test.sh MIME.XML PALSHOW.DESKTOP
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
bad() { echo "mime test: $*" >&2; failures=$((failures + 1)); }
mkdir -p "$tmp/share/mime/packages" "$tmp/files"
cp "$1" "$tmp/share/mime/packages/quarvel.xml"
out=$(update-mime-database "$tmp/share/mime" 2>&1) || { echo "mime test: update-mime-database: $out" >&2; exit 1; }
# Files of the tool set are known by their names: fraktal writes X, quarvel
# slides NAME.SCR and NAME.PAL, all in capitals; other names are not theirs
# (a .scr is as often a Windows screen saver).
while IFS='|' read -r name type; do
  head -c 1000 /dev/zero >"$tmp/files/$name"
  got=$(XDG_DATA_HOME="$tmp/none" XDG_DATA_DIRS="$tmp/share:/usr/share" \
    gio info -a standard::content-type "$tmp/files/$name" 2>/dev/null | sed -n 's/^ *standard::content-type: //p')
  [[ $got == "$type" ]] || bad "$name is $got, not $type"
done <<END
X|application/x-quarvel-picture
mandl00v.SCR|application/x-quarvel-slide
BILD.SCR|application/x-quarvel-slide
mandl00v.PAL|application/x-quarvel-palettes
x|application/octet-stream
colours.pal|application/octet-stream
saver.scr|application/octet-stream
END
grep -qx 'MimeType=application/x-quarvel-picture;image/png;image/jpeg;' "$2" || bad "palshow's launcher: $(grep MimeType "$2" || echo no MimeType)"
grep -qx 'Exec=quarvel-desktop palshow %f' "$2" || bad "palshow's launcher does not take a file: $(grep Exec "$2")"
[[ $failures == 0 ]] || exit 1
echo "mime test: passed"
