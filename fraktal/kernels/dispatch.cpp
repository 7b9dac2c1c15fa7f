// Which kernel runs (the kernels are the rows of table.h), and a column's
// counts on it.
#include "fraktal/kernels/dispatch.h"

#include <array>
#include <cmath>
#include <vector>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/certified.h"
#include "fraktal/kernels/extended_kernels.h"

Kernel RenderKernel = Kernel::kAuto;

namespace {

// The points of the rows listed, on the extended kernels.
bool ExtendedColumn(const ColumnPoints& c, const int* rows, int n, const std::atomic<bool>& stop) {
#ifdef QUARVEL_EXTENDED_X87
  // The rows where the test may wait for the end of a block go to the block
  // kernel; the others start from their points in the pair kernel.
  const long double limit = c.maxIter >= 1 ? DeferredTestLimit(c.bailOut) : -1;  // as DeferredTestHolds, once
  thread_local std::vector<int> deferred;  // each thread's, kept from column to column
  thread_local std::vector<OrbitStart> tested;
  deferred.clear();
  tested.clear();
  for (int j = 0; j < n; ++j) {
    const int k = rows[j];
    if (std::fabs(c.cx) + std::fabs(c.cy[k]) <= limit)
      deferred.push_back(k);
    else
      tested.push_back({k, 0, c.cx, c.cy[k]});
  }
  return BlockColumn(c, deferred.data(), static_cast<int>(deferred.size()), stop) &&
         PairRun(c, tested.data(), static_cast<int>(tested.size()), stop);
#else
  // Point by point in the software type (the workers run columns side by side).
  for (int j = 0; j < n; ++j) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const int k = rows[j];
    c.counts[k] = EscapeIterationsCycle(c.cx, c.cy[k], c.bailOut, c.maxIter);
  }
  return true;
#endif
}

}  // namespace

bool KernelRuns(Kernel kernel) {
  if (kernel == Kernel::kAuto) return true;
  // Each row's needs, tested once.
  static const auto runs = [] {
    std::array<bool, std::size(kKernelTable)> r{};
    for (size_t i = 0; i < r.size(); ++i) r[i] = CpuHas(kKernelTable[i].needs);
    return r;
  }();
  for (size_t i = 0; i < runs.size(); ++i)
    if (kKernelTable[i].kernel == kernel) return runs[i];
  return false;
}

Kernel ResolveKernel(Kernel kernel) {
  if (kernel != Kernel::kAuto) return kernel;
  for (const KernelRow& row : kKernelTable)
    if (row.automatic && KernelRuns(row.kernel)) return row.kernel;
  return Kernel::kExtended;
}

bool IsCertified(Kernel kernel) { return RowOf(kernel).run != nullptr; }

const char* KernelName(Kernel kernel) { return kernel == Kernel::kAuto ? "auto" : RowOf(kernel).name; }

bool EscapeColumn(Extended cx, const Extended* cy, int n, Extended bailOut, int16_t maxIter, int16_t* counts,
                  const std::atomic<bool>& stop, const CertifiedRows* prepared) {
  const double b = static_cast<double>(bailOut);
  if (Extended(b) != bailOut || maxIter < 0) {
    for (int k = 0; k < n; ++k) {
      if (stop.load(std::memory_order_relaxed)) return false;
      counts[k] = EscapeIterationsCycle(cx, cy[k], bailOut, maxIter);
    }
    return true;
  }
  thread_local std::vector<int> rows;  // each thread's, kept from column to column
  if (rows.size() < static_cast<size_t>(n)) rows.resize(static_cast<size_t>(n));
  int left = n;
  const Kernel kernel = ResolveKernel(RenderKernel);
  if (IsCertified(kernel) && CertifiedApplies(bailOut, maxIter))
    left = prepared ? CertifiedCounts(kernel, cx, *prepared, bailOut, maxIter, counts, rows.data())
                    : CertifiedCounts(kernel, cx, cy, n, bailOut, maxIter, counts, rows.data());
  else
    for (int k = 0; k < n; ++k) rows[k] = k;
  return ExtendedColumn(ColumnPoints{cx, cy, bailOut, maxIter, counts}, rows.data(), left, stop);
}
