// The escape-time iteration of one point, its colour index and the point of a pixel.
#include "fraktal/escape_kernels.h"
#include "fraktal/fraktal.h"

uint8_t ColumnStep = 1;
uint8_t RowStep = 1;
long double ColorDivisor = 0;

int16_t EscapeIterations(long double cx, long double cy, long double bailOut, int16_t maxIter) {
  long double x = cx, y = cy;
  for (int16_t i = 0;; ++i) {
    const long double x2 = x * x;
    const long double y2 = y * y;
    if (x2 + y2 > bailOut) return i;
    y = (x * 2) * y + cy;
    x = (x2 - y2) + cx;
    if (i == maxIter) return maxIter;
  }
}

int16_t EscapeIterationsCycle(long double cx, long double cy, long double bailOut, int16_t maxIter) {
  return EscapeFrom(cx, cy, 0, cx, cy, bailOut, maxIter);
}

int16_t EscapeFrom(long double x, long double y, int16_t i, long double cx, long double cy, long double bailOut,
                   int16_t maxIter) {
  CycleTest cycle;  // at every step
  cycle.Reset(x, y, 8);
  for (;; ++i) {
    const long double x2 = x * x;
    const long double y2 = y * y;
    if (x2 + y2 > bailOut) return i;
    y = (x * 2) * y + cy;
    x = (x2 - y2) + cx;
    if (i == maxIter) return maxIter;
    if (cycle.Returned(x, y)) return maxIter;
  }
}

long double ComputeColorDivisor(int16_t maxIter) {
  return (static_cast<long double>(static_cast<uint16_t>(maxIter)) + kEpsilon) / 256;
}

uint8_t ColorIndex(int16_t count) {
  return static_cast<uint8_t>(static_cast<int32_t>(static_cast<long double>(count) / ColorDivisor));
}
