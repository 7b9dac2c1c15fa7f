#include "fraktal/escape_column.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "fraktal/certified.h"
#include "fraktal/escape_kernels.h"
#include "fraktal/fraktal.h"

CountKernel RenderKernel = CountKernel::kAuto;

namespace {

// The choice of kAuto, best first. The portable certified kernel (two lanes)
// is no faster than the x87 kernels in view 31 and far slower where orbits
// cycle (the default view), so where the x87 is there it is not chosen. With
// the extended reals in integers the "x87" kernels compute point by point in
// that type, several times slower than the portable kernel (WebAssembly:
// 48 s against 10 s for view 31 on one thread), so there it comes first.
constexpr CountKernel kKernels[] = {CountKernel::kAvx512, CountKernel::kAvx2,
#if QUARVEL_EXTENDED_SOFT
                                    CountKernel::kPortable,
#endif
                                    CountKernel::kX87};

VectorIsa IsaOf(CountKernel kernel) {
  return kernel == CountKernel::kAvx512 ? VectorIsa::kAvx512
         : kernel == CountKernel::kAvx2 ? VectorIsa::kAvx2
                                        : VectorIsa::kPortable;
}

}  // namespace

bool KernelRuns(CountKernel kernel) {
  switch (kernel) {
    case CountKernel::kAuto:
    case CountKernel::kX87:
      return true;
    default:
      return IsaRuns(IsaOf(kernel));
  }
}

CountKernel ResolveKernel(CountKernel kernel) {
  if (kernel != CountKernel::kAuto) return kernel;
  for (CountKernel k : kKernels)
    if (KernelRuns(k)) return k;
  return CountKernel::kX87;
}

const char* KernelName(CountKernel kernel) {
  switch (kernel) {
    case CountKernel::kAuto:
      return "auto";
    case CountKernel::kAvx512:
      return "avx512";
    case CountKernel::kAvx2:
      return "avx2";
    case CountKernel::kPortable:
      return "portable";
    case CountKernel::kX87:
      return "x87";
  }
  return "?";
}

bool SelectKernel(const char* name, std::string& error) {
  if (std::strcmp(name, "plain") == 0) {
    PlainLoop = true;
    return true;
  }
  for (CountKernel k : {CountKernel::kAuto, CountKernel::kAvx512, CountKernel::kAvx2, CountKernel::kPortable,
                        CountKernel::kX87})
    if (std::strcmp(name, KernelName(k)) == 0) {
      if (!KernelRuns(k)) {
        error = std::string("FRAKTAL_KERNEL=") + name + ": this processor (or this build) cannot run it";
        return false;
      }
      RenderKernel = k;
      return true;
    }
  error = std::string("FRAKTAL_KERNEL=") + name + ": not one of auto, avx512, avx2, portable, x87, plain";
  return false;
}

#ifdef QUARVEL_EXTENDED_X87
bool ExtendedColumn(const ColumnPoints& c, const int* rows, int n, const std::atomic<bool>& stop) {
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
}
#endif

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
  const CountKernel kernel = ResolveKernel(RenderKernel);
  if (kernel != CountKernel::kX87 && CertifiedApplies(bailOut, maxIter))
    left = prepared ? CertifiedCounts(IsaOf(kernel), cx, *prepared, bailOut, maxIter, counts, rows.data())
                    : CertifiedCounts(IsaOf(kernel), cx, cy, n, bailOut, maxIter, counts, rows.data());
  else
    for (int k = 0; k < n; ++k) rows[k] = k;
  return ExtendedColumn(ColumnPoints{cx, cy, bailOut, maxIter, counts}, rows.data(), left, stop);
}
