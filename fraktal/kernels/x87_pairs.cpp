// Two orbits of a column side by side, the escape test at every step.
#include <algorithm>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/extended_kernels.h"

namespace {

// Why PairSteps came back.
enum : int { kLimit = 0, kEscapeA = 1, kEscapeB = 2 };

// Runs orbits A and B in lock step from i = iA and iB, for steps 0 .. limit.
// Step n tests A (state i = iA + n), updates A, tests B, updates B. Leaves at
// the first escape (A's before its update, B's after A's update) or after
// step limit; returns the reason and sets n to the step it left at.
// state holds xA, yA, xB, yB in and out; bailOut must be exact as a double.
// Every x87 instruction takes an issue slot, so the step keeps register
// copies few: the new y is formed in y's own register as y·(x·2) (the same
// product, multiplication commutes exactly) and x' takes x's place by fxch.
int PairSteps(long double* state, const long double* cy, const long double* cx, const double* bailOut, int limit,
              int& n) {
#if defined(__x86_64__) || defined(__i386__)
  int steps = 0, reason;
  asm volatile(
      "fldt   %[cx]\n\t"          // cx
      "fldt   48(%[s])\n\t"       // yB cx
      "fldt   32(%[s])\n\t"       // xB yB cx
      "fldt   16(%[s])\n\t"       // yA xB yB cx
      "fldt   (%[s])\n\t"         // xA yA xB yB cx
      "1:\n\t"
      // --- orbit A: x at st0, y at st1
      "fld    %%st(0)\n\t"
      "fmul   %%st(0), %%st\n\t"  // xA2 xA yA xB yB cx
      "fld    %%st(2)\n\t"
      "fmul   %%st(0), %%st\n\t"  // yA2 xA2 xA yA xB yB cx
      "fld    %%st(1)\n\t"
      "fadd   %%st(1), %%st\n\t"  // xA2+yA2 yA2 xA2 xA yA xB yB cx
      "fcompl (%[b])\n\t"         // yA2 xA2 xA yA xB yB cx
      "fnstsw %%ax\n\t"
      "testb  $0x45, %%ah\n\t"    // C3 C2 C0 all clear: greater
      "jz     3f\n\t"
      "fsubrp %%st, %%st(1)\n\t"  // xA2-yA2 xA yA xB yB cx
      "fadd   %%st(5), %%st\n\t"  // x'A xA yA xB yB cx
      "fxch   %%st(1)\n\t"        // xA x'A yA xB yB cx
      "fadd   %%st(0), %%st\n\t"  // xA*2 x'A yA xB yB cx
      "fmulp  %%st, %%st(2)\n\t"  // x'A yA*(xA*2) xB yB cx
      "fldt   (%[cy])\n\t"
      "faddp  %%st, %%st(2)\n\t"  // x'A y'A xB yB cx
      // --- orbit B: x at st2, y at st3
      "fld    %%st(2)\n\t"
      "fmul   %%st(0), %%st\n\t"  // xB2 xA yA xB yB cx
      "fld    %%st(4)\n\t"
      "fmul   %%st(0), %%st\n\t"  // yB2 xB2 xA yA xB yB cx
      "fld    %%st(1)\n\t"
      "fadd   %%st(1), %%st\n\t"
      "fcompl (%[b])\n\t"         // yB2 xB2 xA yA xB yB cx
      "fnstsw %%ax\n\t"
      "testb  $0x45, %%ah\n\t"
      "jz     4f\n\t"
      "fsubrp %%st, %%st(1)\n\t"  // xB2-yB2 xA yA xB yB cx
      "fadd   %%st(5), %%st\n\t"  // x'B xA yA xB yB cx
      "fxch   %%st(3)\n\t"        // xB xA yA x'B yB cx
      "fadd   %%st(0), %%st\n\t"  // xB*2 xA yA x'B yB cx
      "fmulp  %%st, %%st(4)\n\t"  // xA yA x'B yB*(xB*2) cx
      "fldt   16(%[cy])\n\t"
      "faddp  %%st, %%st(4)\n\t"  // xA yA x'B y'B cx
      // --- next step
      "cmpl   %[lim], %[n]\n\t"
      "je     2f\n\t"
      "incl   %[n]\n\t"
      "jmp    1b\n\t"
      "3:\n\t"
      "movl   $1, %[r]\n\t"
      "jmp    5f\n\t"
      "4:\n\t"
      "movl   $2, %[r]\n\t"
      "5:\n\t"
      "fstp   %%st(0)\n\t"
      "fstp   %%st(0)\n\t"
      "jmp    6f\n\t"
      "2:\n\t"
      "movl   $0, %[r]\n\t"
      "6:\n\t"
      "fstpt  (%[s])\n\t"
      "fstpt  16(%[s])\n\t"
      "fstpt  32(%[s])\n\t"
      "fstpt  48(%[s])\n\t"
      "fstp   %%st(0)\n\t"
      : [n] "+r"(steps), [r] "=&r"(reason)
      : [s] "r"(state), [cy] "r"(cy), [cx] "m"(*cx), [b] "r"(bailOut), [lim] "r"(limit)
      : "ax", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  n = steps;
  return reason;
#else
#error "fraktal needs the x87"
#endif
}

static_assert(sizeof(long double) == 16);

// One orbit in flight: its row, step and the state saved for the cycle test.
struct Lane {
  int row = -1;  // -1: idle
  int i = 0;
  CycleTest cycle;  // at the end of each chunk
};

constexpr int kChunk = 32;  // steps per call between two cycle tests

}  // namespace

bool PairRun(const ColumnPoints& c, const OrbitStart* starts, int n, const std::atomic<bool>& stop) {
  const long double cx = c.cx;
  const long double* cy = c.cy;
  const int16_t maxIter = c.maxIter;
  int16_t* counts = c.counts;
  const double b = static_cast<double>(c.bailOut);
  alignas(16) long double state[4];
  alignas(16) long double cys[2];
  Lane lane[2];
  int next = 0;
  auto start = [&](int l) {
    if (next >= n || stop.load(std::memory_order_relaxed)) {
      lane[l].row = -1;
      return false;
    }
    Lane& a = lane[l];
    const OrbitStart& s = starts[next++];
    a.row = s.row;
    a.i = s.i;
    state[2 * l] = s.x;
    state[2 * l + 1] = s.y;
    cys[l] = cy[a.row];
    a.cycle.Reset(s.x, s.y);
    return true;
  };
  auto finish = [&](int l, int count) {
    counts[lane[l].row] = static_cast<int16_t>(count);
    start(l);
  };
  start(0);
  start(1);
  while (lane[0].row >= 0 && lane[1].row >= 0) {
    const int limit = std::min({kChunk - 1, maxIter - lane[0].i, maxIter - lane[1].i});
    int steps;
    const int before[2] = {lane[0].i, lane[1].i};
    const int reason = PairSteps(state, cys, &cx, &b, limit, steps);
    // A has done steps 0 .. steps unless it escaped at the last one.
    if (reason == kEscapeA)
      finish(0, before[0] + steps);
    else if (before[0] + steps == maxIter)
      finish(0, maxIter);
    else
      lane[0].i = before[0] + steps + 1;
    // B has done steps 0 .. steps after a limit, 0 .. steps - 1 after A's escape.
    if (reason == kEscapeB)
      finish(1, before[1] + steps);
    else if (reason == kEscapeA)
      lane[1].i = before[1] + steps;
    else if (before[1] + steps == maxIter)
      finish(1, maxIter);
    else
      lane[1].i = before[1] + steps + 1;
    // The cycle test, for the orbits that moved on.
    for (int l = 0; l < 2; ++l) {
      Lane& a = lane[l];
      if (a.row >= 0 && a.i > before[l] && a.cycle.Returned(state[2 * l], state[2 * l + 1])) finish(l, maxIter);
    }
  }
  if (stop.load(std::memory_order_relaxed)) return false;
  // The last orbit alone.
  for (int l = 0; l < 2; ++l)
    if (lane[l].row >= 0)
      counts[lane[l].row] = EscapeFrom(state[2 * l], state[2 * l + 1], static_cast<int16_t>(lane[l].i), cx,
                                       cy[lane[l].row], c.bailOut, maxIter);
  return true;
}
