#!/usr/bin/env bash
# The web page names the programs of programs.txt, in its order: the Run
# buttons of index.html, the one list it keeps by hand (beside each, the
# page's words for the program). Its kPrograms come from the web host's
# tables (web/page-tables.mjs, checked by WebPage.TablesCurrent).
# Usage: tests/programs/page_lists_test.sh SOURCE-DIR
set -euo pipefail
cd "$1"
source tools/programs.sh
want=$(printf '%s\n' "${programs[@]}")
failures=0
same() {
  if [[ "$2" != "$want" ]]; then
    echo "programs test: $1 lists $(echo $2), programs.txt $(echo $want)" >&2
    failures=$((failures + 1))
  fi
}
names() { grep -m1 "$1" "$2" | grep -o "'[a-z0-9]*'" | tr -d "'"; }
same web/page-tables.mjs "$(names '^export const kPrograms = ' web/page-tables.mjs)"
same web/index.html "$(grep -o 'data-program="[a-z0-9]*"' web/index.html | cut -d'"' -f2)"
[[ $failures == 0 ]] && echo "programs test: passed"
exit "$failures"
