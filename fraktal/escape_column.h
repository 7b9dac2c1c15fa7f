// The counts of one column of points, computed fast: by the certified
// double-precision kernel where it decides them (RenderKernel), and on the
// x87 for the rest, several orbits side by side so that the unit works on
// one while the others wait for their results, with the same operations,
// order and rounding as EscapeIterations. The counts are identical.
#pragma once
#include <atomic>
#include <cstdint>

#include "pc/extended.h"

struct ColumnPoints;
struct CertifiedRows;

// Counts of the points cx + i·cy[k], k = 0 .. n-1, into counts. Gives up
// (false) soon after stop is set, leaving the counts incomplete. prepared,
// if given, holds the same rows prepared for the certified kernel.
bool EscapeColumn(Extended cx, const Extended* cy, int n, Extended bailOut, int16_t maxIter,
                  int16_t* counts, const std::atomic<bool>& stop, const CertifiedRows* prepared = nullptr);

// The extended kernels alone, for the rows listed (the place of every count
// the certified kernel leaves undecided): the x87's, or in the software
// type point by point.
bool ExtendedColumn(const ColumnPoints& c, const int* rows, int n, const std::atomic<bool>& stop);
