// Which kernel computes a column's counts, and the column itself: the
// certified double-precision kernel of an instruction set where it decides
// them, the extended kernels for the rest, with the same operations, order
// and rounding as EscapeIterations. The counts are identical. The table of
// the kernels opens dispatch.cpp.
#pragma once
#include <atomic>
#include <cstdint>

#include "pc/extended.h"

struct CertifiedRows;

enum class Kernel {
  kAuto,                  // the first in the table's order that this processor runs
  kCertifiedAvx512,       // certified, AVX-512F: 8 lanes, two vectors side by side
  kCertifiedAvx2,         // certified, AVX2 with FMA: 4 lanes, two vectors side by side
  kCertifiedGeneric,      // certified, generic vector code: 2 lanes, four vectors side by side
  kCertifiedGenericWide,  // certified, generic vector code in AVX-512's lane layout (for tests)
  kExtended,              // the extended kernels alone: the x87's, or the software type's
};
constexpr Kernel kEveryKernel[] = {Kernel::kAuto,          Kernel::kCertifiedAvx512,       Kernel::kCertifiedAvx2,
                                   Kernel::kCertifiedGeneric, Kernel::kCertifiedGenericWide, Kernel::kExtended};

// The kernel the renderer uses: kAuto unless a test or the test hook says.
extern Kernel RenderKernel;

bool KernelRuns(Kernel kernel);           // on this processor, as built
Kernel ResolveKernel(Kernel kernel);      // kAuto to the kernel it stands for
bool IsCertified(Kernel kernel);          // one of the certified kernels
const char* KernelName(Kernel kernel);    // "auto", "avx512", "avx2", "generic", "generic-wide", "extended"

// Counts of the points cx + i·cy[k], k = 0 .. n-1, into counts, on
// RenderKernel. Gives up (false) soon after stop is set, leaving the counts
// incomplete. prepared, if given, holds the same rows prepared for the
// certified kernel.
bool EscapeColumn(Extended cx, const Extended* cy, int n, Extended bailOut, int16_t maxIter,
                  int16_t* counts, const std::atomic<bool>& stop, const CertifiedRows* prepared = nullptr);
