#include "fraktal/escape_column.h"

#include <vector>

#include "fraktal/escape_kernels.h"
#include "fraktal/fraktal.h"

bool EscapeColumn(long double cx, const long double* cy, int n, long double bailOut, int16_t maxIter,
                  int16_t* counts, const std::atomic<bool>& stop) {
  const double b = static_cast<double>(bailOut);
  if (static_cast<long double>(b) != bailOut || maxIter < 0) {
    for (int k = 0; k < n; ++k) {
      if (stop.load(std::memory_order_relaxed)) return false;
      counts[k] = EscapeIterationsCycle(cx, cy[k], bailOut, maxIter);
    }
    return true;
  }
  // The rows where the test may wait for the end of a block first, then the others.
  std::vector<int> rows(static_cast<size_t>(n));
  int deferred = 0, tested = n;
  for (int k = 0; k < n; ++k) {
    if (maxIter >= 1 && DeferredTestHolds(cx, cy[k], bailOut))
      rows[static_cast<size_t>(deferred++)] = k;
    else
      rows[static_cast<size_t>(--tested)] = k;
  }
  const ColumnRows blocks{cx, cy, rows.data(), deferred, bailOut, maxIter, counts};
  const ColumnRows pairs{cx, cy, rows.data() + deferred, n - deferred, bailOut, maxIter, counts};
  return BlockColumn(blocks, stop) && PairColumn(pairs, stop);
}
