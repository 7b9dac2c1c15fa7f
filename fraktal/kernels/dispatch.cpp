// The kernels that compute fraktal's counts, and which one runs.
//
// kernel (hook name)    | where it runs                 | what it decides                | falls back to    | where its proof is
// ----------------------+-------------------------------+--------------------------------+------------------+----------------------
// kCertifiedAvx512      | x86-64 with AVX-512F (not     | the counts whose double orbit  | the extended     | certified_lanes.h;
// (avx512)              | WebAssembly)                  | keeps clear of the bail-out by | kernels, for the | root bound:
//                       |                               | its carried error bound (views | rows it leaves   | certified_avx512.cpp
//                       |                               | where CertifiedApplies)        | undecided        |
//
// kCertifiedAvx2        | x86 with AVX2 and FMA         | as above                       | as above         | certified_lanes.h;
// (avx2)                |                               |                                |                  | certified_avx2.cpp
//
// kCertifiedGeneric     | every processor: generic      | as above                       | as above         | certified_lanes.h;
// (generic)             | vector code, 2 lanes          |                                |                  | certified_generic.cpp
//
// kCertifiedGenericWide | every processor: the same     | as above (for tests of         | as above         | as above
// (generic-wide)        | code in AVX-512's layout      | that layout)                   |                  |
//
// kExtended (extended): | builds on the x87's           | points with |cx| + |cy| <=     | a failing block: | x87_blocks.cpp
// x87 blocks            | long double                   | DeferredTestLimit(bail-out)    | again, tested    | (why deferring
//                       |                               |                                | at every step    | is exact)
//
//   x87 pairs           | builds on the x87's           | every other point              | -                | x87_pairs.cpp
//                       | long double                   |                                |                  | (the plain loop's
//                       |                               |                                |                  | operations)
//
//   software type       | extended reals in integers    | every point, one by one        | -                | EscapeIterations-
//                       | (arm64, WebAssembly)          |                                |                  | Cycle
//
// (none applies)        | a bail-out that is no double, | every point, one by one        | -                | EscapeIterations-
//                       | or a negative bound           |                                |                  | Cycle
//
// The extended kernels end an orbit that returns exactly to an earlier state
// with the bound (CycleTest): it can never escape.
//
// kAuto takes the first of kAutoOrder that this processor runs.
// - A kernel goes into kAutoOrder only once its sameness test (`ctest -L
//   sameness`: every count of every view against the plain loop, on every
//   kernel the processor runs) has passed on a processor that runs it; a
//   kernel that fails it there comes out (docs/kernels.md). AVX-512 passed
//   on an AMD EPYC with AVX-512F, where it is 1.6-2x as fast as AVX2.
// - The generic certified kernel is no faster than the x87 kernels in view
//   31 and far slower where orbits cycle (the default view), so where the
//   x87 is there it is not chosen. With the extended reals in integers the
//   extended kernel computes point by point in that type, several times
//   slower than the generic kernel (WebAssembly: 48 s against 10 s for view
//   31 on one thread), so there it comes first.
#include "fraktal/kernels/dispatch.h"

#include <cmath>
#include <vector>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/certified.h"
#include "fraktal/kernels/extended_kernels.h"

Kernel RenderKernel = Kernel::kAuto;

namespace {

constexpr Kernel kAutoOrder[] = {Kernel::kCertifiedAvx512, Kernel::kCertifiedAvx2,
#if QUARVEL_EXTENDED_SOFT
                                 Kernel::kCertifiedGeneric,
#endif
                                 Kernel::kExtended};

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
  switch (kernel) {
    case Kernel::kCertifiedAvx512:
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
      return __builtin_cpu_supports("avx512f");
#else
      return false;
#endif
    case Kernel::kCertifiedAvx2:
#if defined(__x86_64__) || defined(__i386__)
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
    case Kernel::kAuto:
    case Kernel::kCertifiedGeneric:
    case Kernel::kCertifiedGenericWide:
    case Kernel::kExtended:
      return true;
  }
  return false;
}

Kernel ResolveKernel(Kernel kernel) {
  if (kernel != Kernel::kAuto) return kernel;
  for (Kernel k : kAutoOrder)
    if (KernelRuns(k)) return k;
  return Kernel::kExtended;
}

bool IsCertified(Kernel kernel) { return kernel != Kernel::kAuto && kernel != Kernel::kExtended; }

const char* KernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::kAuto:
      return "auto";
    case Kernel::kCertifiedAvx512:
      return "avx512";
    case Kernel::kCertifiedAvx2:
      return "avx2";
    case Kernel::kCertifiedGeneric:
      return "generic";
    case Kernel::kCertifiedGenericWide:
      return "generic-wide";
    case Kernel::kExtended:
      return "extended";
  }
  return "?";
}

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
