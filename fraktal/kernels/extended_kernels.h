// The two ways EscapeColumn computes its points, each over some of its rows.
#pragma once
#include <atomic>
#include <cstdint>

#include "pc/extended.h"

struct ColumnPoints {
  Extended cx;
  const Extended* cy;  // by row
  Extended bailOut;    // exact as a double
  int16_t maxIter;        // at least 0
  int16_t* counts;        // by row
};

// Three orbits at a time, the escape test after each block of steps, for the
// n rows listed; only for points where DeferredTestHolds, and maxIter >= 1.
bool BlockColumn(const ColumnPoints& c, const int* rows, int n, const std::atomic<bool>& stop);

// The largest |cx| + |cy| at which, under this bail-out, an orbit that has
// failed the escape test fails it at every later step (see BlockColumn);
// negative where there is none.
Extended DeferredTestLimit(Extended bailOut);
bool DeferredTestHolds(Extended cx, Extended cy, Extended bailOut);

// The iteration with the cycle test (EscapeIterationsCycle) from the state
// (x, y) reached after i steps.
int16_t EscapeFrom(Extended x, Extended y, int16_t i, Extended cx, Extended cy, Extended bailOut,
                   int16_t maxIter);

// The cycle test of an orbit in flight, made at the check points of a kernel
// (Brent): the state saved at one check point is compared with those of the
// following ones until the window is used up, then the window doubles.
struct CycleTest {
  Extended sx = 0, sy = 0;
  int window = 1, left = 1;

  void Reset(Extended x, Extended y, int firstWindow = 1) {
    sx = x;
    sy = y;
    window = left = firstWindow;
  }
  // Whether the orbit came back exactly to the saved state: it then repeats
  // states that all passed the escape test, and never escapes.
  bool Returned(Extended x, Extended y) {
    if (x == sx && y == sy) return true;
    if (--left == 0) {
      sx = x;
      sy = y;
      window *= 2;
      left = window;
    }
    return false;
  }
};

// An orbit to go on with: its row, steps done and state.
struct OrbitStart {
  int row;
  int16_t i;
  Extended x, y;
};

// Two orbits at a time from the given states, the escape test at every step.
bool PairRun(const ColumnPoints& c, const OrbitStart* starts, int n, const std::atomic<bool>& stop);
