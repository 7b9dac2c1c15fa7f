# The programs of programs.txt, for a bash script to source:
#   source tools/programs.sh   (from the top of the tree, or by its path)
# programs: the names in the file's order; program_dirs: them sorted, joined
# by semicolons, as the build's QUARVEL_DIRS names them.
mapfile -t programs < <(awk '/^[a-z]/ { print $1 }' "$(dirname "${BASH_SOURCE[0]}")/../programs.txt")
program_dirs=$(printf '%s\n' "${programs[@]}" | LC_ALL=C sort | paste -sd ';')
