// The escape-time iteration of one point, its colour index and the point of a pixel.
#include "fraktal/fraktal.h"
#include "fraktal/kernels/extended_kernels.h"
#include "pc/runtime.h"

uint8_t ColumnStep = 1;
uint8_t RowStep = 1;
Extended ColorDivisor = 0;
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(ColumnStep, RowStep, ColorDivisor);

int16_t EscapeIterations(Extended cx, Extended cy, Extended bailOut, int16_t maxIter) {
  Extended x = cx, y = cy;
  for (int16_t i = 0;; ++i) {
    const Extended x2 = x * x;
    const Extended y2 = y * y;
    if (x2 + y2 > bailOut) return i;
    y = (x * 2) * y + cy;
    x = (x2 - y2) + cx;
    if (i == maxIter) return maxIter;
  }
}

int16_t EscapeIterationsCycle(Extended cx, Extended cy, Extended bailOut, int16_t maxIter) {
  return EscapeFrom(cx, cy, 0, cx, cy, bailOut, maxIter);
}

int16_t EscapeFrom(Extended x, Extended y, int16_t i, Extended cx, Extended cy, Extended bailOut,
                   int16_t maxIter) {
  CycleTest cycle;  // at every step
  cycle.Reset(x, y, 8);
  for (;; ++i) {
    const Extended x2 = x * x;
    const Extended y2 = y * y;
    if (x2 + y2 > bailOut) return i;
    y = (x * 2) * y + cy;
    x = (x2 - y2) + cx;
    if (i == maxIter) return maxIter;
    if (cycle.Returned(x, y)) return maxIter;
  }
}

Extended ComputeColorDivisor(int16_t maxIter) {
  return (Extended(static_cast<uint16_t>(maxIter)) + kEpsilon) / 256;
}

uint8_t ColorIndex(int16_t count) {
  return static_cast<uint8_t>(TruncToInt32(Extended(count) / ColorDivisor));
}
