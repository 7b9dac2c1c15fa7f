// Three orbits of a column side by side, the escape test deferred to the end
// of each block of steps.
//
// Why deferring is exact. Let the bail-out B lie in [1, 2^32] and
// |c| <= B - sqrt(B) - 1/16. Once the test fails at a state z (|z|^2 > B, so
// |z| >= sqrt(B) up to rounding), the next state has
// |z^2 + c| >= |z|^2 - |c| >= |z| + 1/16, since t^2 - t grows for t >= 1/2;
// the rounding of one step (a few units in the 64th bit of |z|^2) is far
// smaller than that margin. So the test fails again, |z| grows until it
// overflows, and from then on the states are infinite or NaN and stay so.
// Hence if the state after a block passes the test (x^2 + y^2 <= B, which
// NaN does not), so did every state of the block, and the orbit's count lies
// beyond it. An orbit whose block ends failing is taken again from the start
// of that block with the test at every step.
#include <algorithm>
#include <cmath>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/extended_kernels.h"

namespace {

// Runs orbits 0, 1, 2 (state: x0 y0 x1 y1 x2 y2) in blocks of k steps without
// the escape test, at most `blocks` blocks. Each block first saves the state
// in saved, then tests the three states it ends with; it stops after the first
// block whose test fails for some orbit, with bit l of failed set for each such
// orbit l. Returns the blocks run. bailOut must be exact as a double; k >= 1.
//
// A step keeps cx and the six coordinates on the stack and one value more:
// 2x·y is formed first (x*2, then ·y), so that x and y can be squared in
// their own registers; products and sums commute exactly, and x*2 is x+x.
int BlockSteps(long double* state, long double* saved, const long double* cy, const long double* cx,
               const double* bailOut, int blocks, int k, int& failed) {
#if defined(__x86_64__) || defined(__i386__)
  int done = 0, mask = 0;
  asm volatile(
      "fldt   80(%[s])\n\t"
      "fldt   64(%[s])\n\t"
      "fldt   48(%[s])\n\t"
      "fldt   32(%[s])\n\t"
      "fldt   16(%[s])\n\t"
      "fldt   (%[s])\n\t"
      "fldt   %[cx]\n\t"              // cx x0 y0 x1 y1 x2 y2
      "1:\n\t"
      "fld    %%st(1)\n\t"
      "fstpt  (%[sv])\n\t"
      "fld    %%st(2)\n\t"
      "fstpt  16(%[sv])\n\t"
      "fld    %%st(3)\n\t"
      "fstpt  32(%[sv])\n\t"
      "fld    %%st(4)\n\t"
      "fstpt  48(%[sv])\n\t"
      "fld    %%st(5)\n\t"
      "fstpt  64(%[sv])\n\t"
      "fld    %%st(6)\n\t"
      "fstpt  80(%[sv])\n\t"
      "movl   %[k], %%ecx\n\t"
      "7:\n\t"
      // --- orbit 0
      "fld    %%st(1)\n\t"
      "fadd   %%st(0), %%st\n\t"
      "fmul   %%st(3), %%st\n\t"      // (x0*2)·y0 cx x0 y0 x1 y1 x2 y2
      "fxch   %%st(2)\n\t"
      "fmul   %%st(0), %%st\n\t"      // x0² cx 2x0y0 y0 ...
      "fxch   %%st(3)\n\t"
      "fmul   %%st(0), %%st\n\t"      // y0² cx 2x0y0 x0² ...
      "fsubrp %%st, %%st(3)\n\t"      // cx 2x0y0 x0²-y0² x1 y1 x2 y2
      "fldt   (%[cy])\n\t"
      "faddp  %%st, %%st(2)\n\t"      // cx y'0 x0²-y0² ...
      "fxch   %%st(2)\n\t"
      "fadd   %%st(2), %%st\n\t"      // x'0 y'0 cx x1 y1 x2 y2
      // --- orbit 1
      "fld    %%st(3)\n\t"
      "fadd   %%st(0), %%st\n\t"
      "fmul   %%st(5), %%st\n\t"      // 2x1y1 x'0 y'0 cx x1 y1 x2 y2
      "fxch   %%st(4)\n\t"
      "fmul   %%st(0), %%st\n\t"      // x1² x'0 y'0 cx 2x1y1 y1 x2 y2
      "fxch   %%st(5)\n\t"
      "fmul   %%st(0), %%st\n\t"      // y1² x'0 y'0 cx 2x1y1 x1² x2 y2
      "fsubrp %%st, %%st(5)\n\t"      // x'0 y'0 cx 2x1y1 x1²-y1² x2 y2
      "fldt   16(%[cy])\n\t"
      "faddp  %%st, %%st(4)\n\t"      // x'0 y'0 cx y'1 x1²-y1² x2 y2
      "fxch   %%st(4)\n\t"
      "fadd   %%st(2), %%st\n\t"      // x'1 y'0 cx y'1 x'0 x2 y2
      // --- orbit 2
      "fld    %%st(5)\n\t"
      "fadd   %%st(0), %%st\n\t"
      "fmul   %%st(7), %%st\n\t"      // 2x2y2 x'1 y'0 cx y'1 x'0 x2 y2
      "fxch   %%st(6)\n\t"
      "fmul   %%st(0), %%st\n\t"      // x2² x'1 y'0 cx y'1 x'0 2x2y2 y2
      "fxch   %%st(7)\n\t"
      "fmul   %%st(0), %%st\n\t"      // y2² x'1 y'0 cx y'1 x'0 2x2y2 x2²
      "fsubrp %%st, %%st(7)\n\t"      // x'1 y'0 cx y'1 x'0 2x2y2 x2²-y2²
      "fldt   32(%[cy])\n\t"
      "faddp  %%st, %%st(6)\n\t"      // x'1 y'0 cx y'1 x'0 y'2 x2²-y2²
      "fxch   %%st(6)\n\t"
      "fadd   %%st(2), %%st\n\t"      // x'2 y'0 cx y'1 x'0 y'2 x'1
      // --- back to cx x0 y0 x1 y1 x2 y2
      "fxch   %%st(5)\n\t"
      "fxch   %%st(6)\n\t"
      "fxch   %%st(3)\n\t"
      "fxch   %%st(4)\n\t"
      "fxch   %%st(1)\n\t"
      "fxch   %%st(2)\n\t"
      "decl   %%ecx\n\t"
      "jnz    7b\n\t"
      // --- the test of the three states: failed unless x² + y² <= B
      "fstp   %%st(0)\n\t"            // x0 y0 x1 y1 x2 y2 (cx back after the test)
      "fld    %%st(0)\n\t"
      "fmul   %%st(0), %%st\n\t"
      "fld    %%st(2)\n\t"
      "fmul   %%st(0), %%st\n\t"
      "faddp  %%st, %%st(1)\n\t"
      "fldl   (%[b])\n\t"
      "fucomip %%st(1), %%st\n\t"     // CF: B < sum, or unordered
      "fstp   %%st(0)\n\t"
      "jae    4f\n\t"
      "orl    $1, %[m]\n\t"
      "4:\n\t"
      "fld    %%st(2)\n\t"
      "fmul   %%st(0), %%st\n\t"
      "fld    %%st(4)\n\t"
      "fmul   %%st(0), %%st\n\t"
      "faddp  %%st, %%st(1)\n\t"
      "fldl   (%[b])\n\t"
      "fucomip %%st(1), %%st\n\t"
      "fstp   %%st(0)\n\t"
      "jae    5f\n\t"
      "orl    $2, %[m]\n\t"
      "5:\n\t"
      "fld    %%st(4)\n\t"
      "fmul   %%st(0), %%st\n\t"
      "fld    %%st(6)\n\t"
      "fmul   %%st(0), %%st\n\t"
      "faddp  %%st, %%st(1)\n\t"
      "fldl   (%[b])\n\t"
      "fucomip %%st(1), %%st\n\t"
      "fstp   %%st(0)\n\t"
      "jae    6f\n\t"
      "orl    $4, %[m]\n\t"
      "6:\n\t"
      "fldt   %[cx]\n\t"
      "incl   %[n]\n\t"
      "testl  %[m], %[m]\n\t"
      "jnz    2f\n\t"
      "cmpl   %[lim], %[n]\n\t"
      "jne    1b\n\t"
      "2:\n\t"
      "fstp   %%st(0)\n\t"
      "fstpt  (%[s])\n\t"
      "fstpt  16(%[s])\n\t"
      "fstpt  32(%[s])\n\t"
      "fstpt  48(%[s])\n\t"
      "fstpt  64(%[s])\n\t"
      "fstpt  80(%[s])\n\t"
      : [n] "+r"(done), [m] "+r"(mask)
      : [s] "r"(state), [sv] "r"(saved), [cy] "r"(cy), [cx] "m"(*cx), [b] "r"(bailOut), [lim] "r"(blocks),
        [k] "r"(k)
      : "ecx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
  failed = mask;
  return done;
#else
#error "fraktal needs the x87"
#endif
}

constexpr int kBlock = 16;     // steps per block
constexpr int kMaxBlocks = 4;  // blocks per call between two cycle tests

// One orbit in flight: its row, step and cycle test.
struct Lane {
  int row = -1;  // -1: idle, running a stand-in orbit whose results are dropped
  int i = 0;
  CycleTest cycle;  // at the end of each call
};

}  // namespace

long double DeferredTestLimit(long double bailOut) {
  return bailOut >= 1 && bailOut <= 0x1p32L ? bailOut - std::sqrt(bailOut) - 0.0625L : -1;
}

bool DeferredTestHolds(long double cx, long double cy, long double bailOut) {
  return std::fabs(cx) + std::fabs(cy) <= DeferredTestLimit(bailOut);
}

bool BlockColumn(const ColumnPoints& c, const int* rows, int n, const std::atomic<bool>& stop) {
  const double b = static_cast<double>(c.bailOut);
  alignas(16) long double state[6];
  alignas(16) long double saved[6];
  alignas(16) long double cys[3];
  Lane lane[3];
  int next = 0, busy = 0;
  // Orbits whose block ended failing, taken again two at a time.
  OrbitStart again[2];
  int waiting = 0;
  auto start = [&](int l) {
    Lane& a = lane[l];
    if (a.row >= 0) --busy;
    if (next >= n || stop.load(std::memory_order_relaxed)) {
      a.row = -1;
      state[2 * l] = state[2 * l + 1] = cys[l] = 0;
      return;
    }
    a.row = rows[next++];
    ++busy;
    a.i = 0;
    state[2 * l] = c.cx;
    state[2 * l + 1] = cys[l] = c.cy[a.row];
    a.cycle.Reset(state[2 * l], state[2 * l + 1]);
  };
  auto finish = [&](int l, int16_t count) {
    c.counts[lane[l].row] = count;
    start(l);
  };
  for (int l = 0; l < 3; ++l) start(l);
  while (busy > 0) {
    int room = kBlock * kMaxBlocks;
    for (const Lane& a : lane)
      if (a.row >= 0) room = std::min(room, c.maxIter - a.i);
    const int k = std::min(room, kBlock);
    const int blocks = k == kBlock ? room / kBlock : 1;
    int failed;
    const int done = BlockSteps(state, saved, cys, &c.cx, &b, blocks, k, failed);
    for (int l = 0; l < 3; ++l) {
      Lane& a = lane[l];
      const bool fails = failed >> l & 1;
      if (a.row < 0) {
        if (fails) state[2 * l] = state[2 * l + 1] = 0;  // the stand-in starts again
        continue;
      }
      if (fails) {
        again[waiting++] = {a.row, static_cast<int16_t>(a.i + (done - 1) * k), saved[2 * l], saved[2 * l + 1]};
        if (waiting == 2) {
          if (!PairRun(c, again, 2, stop)) return false;
          waiting = 0;
        }
        start(l);
        continue;
      }
      a.i += done * k;  // every state up to step a.i passed the test
      if (a.i == c.maxIter || a.cycle.Returned(state[2 * l], state[2 * l + 1])) finish(l, c.maxIter);
    }
  }
  if (waiting == 1)
    c.counts[again[0].row] = EscapeFrom(again[0].x, again[0].y, again[0].i, c.cx, c.cy[again[0].row], c.bailOut,
                                        c.maxIter);
  return !stop.load(std::memory_order_relaxed);
}
