// The extended kernel without the x87: point by point, the iteration with
// the cycle test in the software type (the same counts as EscapeIterations;
// the workers run columns side by side).
#include "fraktal/escape_column.h"
#include "fraktal/escape_kernels.h"
#include "fraktal/fraktal.h"

bool ExtendedColumn(const ColumnPoints& c, const int* rows, int n, const std::atomic<bool>& stop) {
  for (int j = 0; j < n; ++j) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const int k = rows[j];
    c.counts[k] = EscapeIterationsCycle(c.cx, c.cy[k], c.bailOut, c.maxIter);
  }
  return true;
}
