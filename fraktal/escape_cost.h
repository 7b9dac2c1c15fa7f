// What the escape count costs on the PC's processor: its loop as x87 and
// integer instructions, every extended value in memory and loaded for each
// use, in the order of operations of the iteration.
#pragma once
#include <cstdint>

#include "pc/processor.h"

namespace escape_cost {

// One step of the iteration that goes on: x² and y², the test against the
// bail-out, the new y and x, the step counter against the bound.
extern const pc::Routine kStep;
// The last step of an escaping point: x², y² and the test that stops.
extern const pc::Routine kEscape;
// Once per pixel: its point, the call with x and y set from it, the colour
// of the count (a division and a truncation), the call of WritePixel and
// of the file's BlockWrite, the scan's loop.
extern const pc::Routine kPixel;

// The cycles of the routines on one processor.
struct Cycles {
  uint64_t step = 0, escape = 0, pixel = 0;
  int16_t maxIter = 0;
  pc::Speed speed = pc::Speed::Max;  // the processor they are of
  // A point of this count: count steps that go on and one that stops, or,
  // at the bound, MaxIter + 1 steps (the last stops at the counter's test).
  uint64_t Of(int16_t count) const {
    return pixel + static_cast<uint64_t>(count) * step + (count >= maxIter ? step : escape);
  }
};
Cycles For(pc::Speed speed, int16_t maxIter);

}  // namespace escape_cost
