// The counts of one column of points, computed fast on the x87: several
// orbits side by side, so that the unit works on one while the others wait
// for their results. Same operations, same order, same rounding as
// EscapeIterations: the counts are identical.
#pragma once
#include <atomic>
#include <cstdint>

// Counts of the points cx + i·cy[k], k = 0 .. n-1, into counts. Gives up
// (false) soon after stop is set, leaving the counts incomplete.
bool EscapeColumn(long double cx, const long double* cy, int n, long double bailOut, int16_t maxIter,
                  int16_t* counts, const std::atomic<bool>& stop);
