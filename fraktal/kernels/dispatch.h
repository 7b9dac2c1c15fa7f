// Which kernel computes a column's counts, and the column itself: the
// certified double-precision kernel of an instruction set where it decides
// them, the extended kernels for the rest, with the same operations, order
// and rounding as EscapeIterations. The counts are identical. The kernels
// are the rows of table.h.
#pragma once
#include <atomic>
#include <cstdint>

#include "fraktal/kernels/table.h"
#include "pc/extended.h"

struct CertifiedRows;

// The kernel the renderer uses: kAuto unless a test or the test hook says.
extern Kernel RenderKernel;

bool KernelRuns(Kernel kernel);           // on this processor, as built (its row's needs)
Kernel ResolveKernel(Kernel kernel);      // kAuto to the kernel it stands for
bool IsCertified(Kernel kernel);          // one of the certified kernels
const char* KernelName(Kernel kernel);    // "auto", or its row's name

// Counts of the points cx + i·cy[k], k = 0 .. n-1, into counts, on
// RenderKernel. Gives up (false) soon after stop is set, leaving the counts
// incomplete. prepared, if given, holds the same rows prepared for the
// certified kernel.
bool EscapeColumn(Extended cx, const Extended* cy, int n, Extended bailOut, int16_t maxIter,
                  int16_t* counts, const std::atomic<bool>& stop, const CertifiedRows* prepared = nullptr);
