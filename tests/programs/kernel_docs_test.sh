#!/usr/bin/env bash
# docs/kernels.md's table of kernels names every row of fraktal's kernel
# table (fraktal/kernels/table.h), in its order, and no other.
# Usage: tests/programs/kernel_docs_test.sh SOURCE-DIR
set -euo pipefail
cd "$1"
table=$(grep -o '^ *X([A-Za-z0-9]*, "[a-z0-9-]*"' fraktal/kernels/table.h | sed 's/.*"\(.*\)"/\1/')
table+=$'\nextended'  # the extended kernels, behind every certified one
docs=$(grep -o '^| `kCertified[A-Za-z0-9]*` (`[a-z0-9-]*`)\|^| `kExtended` (`[a-z0-9-]*`)' docs/kernels.md | sed 's/.*(`\(.*\)`)/\1/')
if [[ "$table" != "$docs" ]]; then
  echo "kernel docs test: docs/kernels.md lists $(echo $docs), the kernel table $(echo $table)" >&2
  exit 1
fi
echo "kernel docs test: passed"
