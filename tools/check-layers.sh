#!/usr/bin/env bash
# The layers of the tree (docs/layers.md), checked.
#
#   tools/check-layers.sh scan [SOURCE_DIR]
#     Every #include of every source in a folder of the table "Who includes
#     whom" in docs/layers.md must name a header of that folder or of one the
#     table lets it include. An include is resolved as the compiler does: next
#     to the including file first, then pc's include folders, then the tree.
#
#   tools/check-layers.sh probe CXX 'DIR|DIR...' 'DEFINITION|...' HEADER [ALLOWED...]
#     With a target's include folders and definitions, HEADER must not be
#     found, and each ALLOWED header must be (so that the flags themselves
#     are sound): the build of that target refuses the include.
set -euo pipefail

scan() {
  local src="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
  local doc="$src/docs/layers.md"
  [[ -f $doc ]] || { echo "check-layers: no $doc" >&2; return 2; }

  # The table: folder -> the folders it may include besides its own.
  declare -A may=()
  local folders=() in_table=0 line
  while IFS= read -r line; do
    if [[ $line == "## Who includes whom"* ]]; then in_table=1; continue; fi
    [[ $in_table == 1 && $line == "## "* ]] && break
    [[ $in_table == 1 && $line =~ ^\|\ \`([^\`]+)\`\ \|(.*)\|$ ]] || continue
    local folder="${BASH_REMATCH[1]}" rest="${BASH_REMATCH[2]}" allowed=""
    while [[ $rest =~ \`([^\`]+)\`(.*) ]]; do
      allowed+=" ${BASH_REMATCH[1]}"
      rest="${BASH_REMATCH[2]}"
    done
    folders+=("$folder")
    may[$folder]="$allowed"
  done <"$doc"
  ((${#folders[@]} > 0)) || { echo "check-layers: no table \"Who includes whom\" in $doc" >&2; return 2; }
  # "pc" in the table: the layers the library pc shows to what links it.
  local pc_layers="pc/launcher pc/software pc/hosting pc/devices pc/seam pc/monitor"
  # pc's include folders, where "pc/name.h" is looked for.
  local pc_includes=()
  local d
  for d in "$src"/pc/*/include "$src"/pc/hosts/*/include "$src"/pc/testing; do
    [[ -d $d ]] && pc_includes+=("$d")
  done

  # The folder of the table a path (relative to the tree) lies in, the
  # longest that matches, into $owned.
  local owned
  owner() {
    owned=""
    local f
    for f in "${folders[@]}"; do
      if [[ $1 == "$f"/* && ${#f} -gt ${#owned} ]]; then owned="$f"; fi
    done
  }

  local bad=0 file
  while IFS= read -r -d '' file; do
    local rel="${file#"$src"/}"
    owner "$rel"
    local mine="$owned" here="${file%/*}" t
    [[ -n $mine ]] || continue
    local allowed=" $mine "
    for t in ${may[$mine]}; do
      if [[ $t == pc ]]; then allowed+="$pc_layers "; else allowed+="$t "; fi
    done
    local n=0 text
    while IFS= read -r text; do
      n=$((n + 1))
      [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
      local quote="${BASH_REMATCH[1]}" name="${BASH_REMATCH[2]}" found=""
      if [[ $quote == '"' && -f $here/$name ]]; then
        found="$(realpath -m -s --relative-to="$src" "$here/$name")"
      elif [[ $name == pc/* ]]; then
        for d in "${pc_includes[@]}"; do
          if [[ -f $d/$name ]]; then found="${d#"$src"/}/$name"; break; fi
        done
      elif [[ -f $src/$name ]]; then
        found="$name"
        [[ $name == *..* ]] && found="$(realpath -m -s --relative-to="$src" "$src/$name")"
      fi
      [[ -n $found ]] || continue  # not the tree's: the system's, or made by the build
      owner "$found"
      local theirs="$owned"
      if [[ -z $theirs ]]; then
        echo "$rel:$n: includes \"$name\" ($found), which is in no folder of the table in docs/layers.md"
        bad=1
      elif [[ $allowed != *" $theirs "* ]]; then
        echo "$rel:$n: includes \"$name\" from $theirs, which $mine may not include (docs/layers.md)"
        bad=1
      fi
    done <"$file"
  done < <(cd "$src" && for f in "${folders[@]}"; do
             [[ -d $f ]] && find "$src/$f" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0
           done | sort -zu)
  if ((bad)); then
    echo "check-layers: an include crosses the layers (the table: docs/layers.md)"
    return 1
  fi
  echo "check-layers: every include of ${#folders[@]} folders follows docs/layers.md"
}

probe() {
  local cxx="$1" dirs="$2" defs="$3" header="$4"
  shift 4
  local flags=(-std=c++20 -E -o /dev/null) d
  IFS='|' read -r -a d <<<"$dirs"
  for x in "${d[@]}"; do [[ -n $x ]] && flags+=("-I$x"); done
  IFS='|' read -r -a d <<<"$defs"
  for x in "${d[@]}"; do [[ -n $x ]] && flags+=("-D$x"); done
  local tmp
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' RETURN
  local h
  for h in "$@"; do
    printf '#include "%s"\n' "$h" >"$tmp/allowed.cpp"
    if ! "$cxx" "${flags[@]}" "$tmp/allowed.cpp" >"$tmp/out" 2>&1; then
      cat "$tmp/out"
      echo "check-layers: \"$h\" should be found with these include folders, and is not"
      return 1
    fi
  done
  printf '#include "%s"\n' "$header" >"$tmp/probe.cpp"
  if "$cxx" "${flags[@]}" "$tmp/probe.cpp" >"$tmp/out" 2>&1; then
    echo "check-layers: \"$header\" is found with these include folders: ${flags[*]}"
    return 1
  fi
  if ! grep -Eq "$header(: No such file or directory|' file not found)" "$tmp/out"; then
    cat "$tmp/out"
    echo "check-layers: the probe of \"$header\" failed, but not as a header not found"
    return 1
  fi
  echo "check-layers: \"$header\" is not found, as it should not be: $(grep -m1 -E 'No such file|not found' "$tmp/out")"
}

case "${1:-}" in
  scan) shift; scan "$@" ;;
  probe) shift; probe "$@" ;;
  *) echo "usage: tools/check-layers.sh scan [SOURCE_DIR] | probe CXX DIRS DEFINITIONS HEADER [ALLOWED...]" >&2; exit 2 ;;
esac
