#include "fraktal/escape_column.h"

#include <cmath>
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
  // The rows where the test may wait for the end of a block go to the block
  // kernel; the others start from their points in the pair kernel.
  const long double limit = maxIter >= 1 ? DeferredTestLimit(bailOut) : -1;  // as DeferredTestHolds, once
  std::vector<int> deferred;
  std::vector<OrbitStart> tested;
  deferred.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    if (std::fabs(cx) + std::fabs(cy[k]) <= limit)
      deferred.push_back(k);
    else
      tested.push_back({k, 0, cx, cy[k]});
  }
  const ColumnPoints c{cx, cy, bailOut, maxIter, counts};
  return BlockColumn(c, deferred.data(), static_cast<int>(deferred.size()), stop) &&
         PairRun(c, tested.data(), static_cast<int>(tested.size()), stop);
}
