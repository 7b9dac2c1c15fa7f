// The table of fraktal's kernels: one row per kernel. The dispatch (which
// kernel runs, what kAuto stands for), the names FRAKTAL_KERNEL takes, the
// sameness tests and the benchmarks all walk it, so a new kernel is its file
// and its row (docs/kernels.md, "Adding a kernel").
//
// Each certified kernel (a row of FRAKTAL_CERTIFIED_KERNELS below) decides
// the counts whose double orbit keeps clear of the bail-out by its carried
// error bound (views where CertifiedApplies) and leaves the other rows to
// the extended kernels. The proof is in certified_lanes.h, the proof of each
// kernel's root bound in its own file (certified_*.cpp).
//
// The extended kernels (kExtended, the last row, and behind every certified
// one):
//
// kernel                | where it runs                 | what it decides                | falls back to    | where its proof is
// ----------------------+-------------------------------+--------------------------------+------------------+----------------------
// x87 blocks            | builds on the x87's           | points with |cx| + |cy| <=     | a failing block: | x87_blocks.cpp
//                       | long double                   | DeferredTestLimit(bail-out)    | again, tested    | (why deferring
//                       |                               |                                | at every step    | is exact)
//
// x87 pairs             | builds on the x87's           | every other point              | -                | x87_pairs.cpp
//                       | long double                   |                                |                  | (the plain loop's
//                       |                               |                                |                  | operations)
//
// software type         | extended reals in integers    | every point, one by one        | -                | EscapeIterations-
//                       | (arm64, WebAssembly)          |                                |                  | Cycle
//
// (none applies)        | a bail-out that is no double, | every point, one by one        | -                | EscapeIterations-
//                       | or a negative bound           |                                |                  | Cycle
//
// The extended kernels end an orbit that returns exactly to an earlier state
// with the bound (CycleTest): it can never escape.
//
// kAuto takes the first row marked for it that this processor runs, in the
// table's order.
// - A kernel is marked for kAuto only once its sameness test (`ctest -L
//   sameness`: every count of every view against the plain loop, on every
//   kernel the processor runs) has passed on a processor that runs it; a
//   kernel that fails it there is unmarked (docs/kernels.md). AVX-512 passed
//   on an AMD EPYC with AVX-512F, where it is 1.6-2x as fast as AVX2.
// - The generic certified kernel is no faster than the x87 kernels in view
//   31 and far slower where orbits cycle (the default view), so where the
//   x87 is there it is not chosen. With the extended reals in integers the
//   extended kernel computes point by point in that type, several times
//   slower than the generic kernel (WebAssembly: 48 s against 10 s for view
//   31 on one thread), so there it comes first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "pc/extended.h"

struct CertifiedColumn;

#ifdef QUARVEL_EXTENDED_SOFT
constexpr bool kSoftExtended = true;
#else
constexpr bool kSoftExtended = false;
#endif

// The certified kernels, in the order kAuto prefers them, one row each:
//   X(Id, name, needs, lanes, vectors, fused, automatic)
// Id        the kernel is Kernel::kCertified<Id>; its file defines
//           int CertifiedRun<Id>(const CertifiedColumn&, const int* rows, int n, int* undecided)
//           (the kernel over the rows listed, certified.h) and
//           double RootBound<Id>(double sm) (its bound on √sm, for the tests)
// name      the name FRAKTAL_KERNEL takes, the tests print and the benchmarks label
// needs     what the processor must have, space-separated: "x86" or
//           "x86-64" (built for it, not WebAssembly) and feature flags as
//           /proc/cpuinfo spells them (each known to CpuHas, table.cpp)
// lanes     doubles per vector; vectors: vectors side by side (the kernel's
//           file checks both against its code, CertifiedLanes)
// fused     whether its multiply-add is one rounding (the tests' model of its step)
// automatic whether kAuto may take it (see above)
#define FRAKTAL_CERTIFIED_KERNELS(X)                                   \
  X(Avx512, "avx512", "x86-64 avx512f", 8, 2, true, true)              \
  X(Avx2, "avx2", "x86 avx2 fma", 4, 2, true, true)                    \
  X(Generic, "generic", "", 2, 4, false, kSoftExtended)                \
  X(GenericWide, "generic-wide", "", 8, 2, false, false)

enum class Kernel {
  kAuto,  // the first in the table's order that this processor runs and kAuto may take
#define FRAKTAL_KERNEL_ID(Id, ...) kCertified##Id,
  FRAKTAL_CERTIFIED_KERNELS(FRAKTAL_KERNEL_ID)
#undef FRAKTAL_KERNEL_ID
  kExtended,  // the extended kernels alone: the x87's, or the software type's
};

using CertifiedRun = int (*)(const CertifiedColumn& c, const int* rows, int n, int* undecided);

#define FRAKTAL_KERNEL_ENTRIES(Id, ...)                                                    \
  int CertifiedRun##Id(const CertifiedColumn& c, const int* rows, int n, int* undecided); \
  double RootBound##Id(double sm);
FRAKTAL_CERTIFIED_KERNELS(FRAKTAL_KERNEL_ENTRIES)
#undef FRAKTAL_KERNEL_ENTRIES

struct KernelRow {
  Kernel kernel;
  const char* name;
  const char* needs;
  CertifiedRun run;              // null: not certified (every point to the extended kernels)
  double (*rootBound)(double);   // null where run is
  int lanes, vectors;
  bool fused, automatic;
};

// Every kernel: the certified ones, then the extended kernels alone, which
// run everywhere and stand behind the certified ones.
inline constexpr KernelRow kKernelTable[] = {
#define FRAKTAL_KERNEL_ROW(Id, name, needs, lanes, vectors, fused, automatic) \
  {Kernel::kCertified##Id, name, needs, CertifiedRun##Id, RootBound##Id, lanes, vectors, fused, automatic},
    FRAKTAL_CERTIFIED_KERNELS(FRAKTAL_KERNEL_ROW)
#undef FRAKTAL_KERNEL_ROW
    {Kernel::kExtended, "extended", "", nullptr, nullptr, 0, 0, false, true},
};

// The row of a kernel (of kAuto: the extended kernels', which certify nothing).
constexpr const KernelRow& RowOf(Kernel kernel) {
  for (const KernelRow& row : kKernelTable)
    if (row.kernel == kernel) return row;
  return kKernelTable[std::size(kKernelTable) - 1];
}

// Whether this processor (and build) has everything in a row's needs.
bool CpuHas(const char* needs);
