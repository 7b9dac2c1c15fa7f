// Counts of a column decided in double precision on vector lanes, each one
// proved equal to the count of the extended iteration; the points it cannot
// decide are left to the extended kernels (the proof: certified_lanes.h).
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "fraktal/kernels/dispatch.h"
#include "pc/extended.h"

// A column prepared for the certified kernel: the rounded points and the
// bounds they start with. Arrays are indexed by row.
struct CertifiedColumn {
  double cx;          // the column's real part, rounded to double
  const double* cy;   // the rows' imaginary parts, rounded to double
  const double* e0;   // bound on |extended point - double point|, and more (see e0 in the proof)
  const double* cc;   // the part of each step's bound that depends only on the point
  double bailOut;     // the extended bail-out itself, in [2^-100, 2^32]
  int maxIter;        // at least 1
  int16_t* counts;    // by row: the decided counts
};

// The rows' share of a column's preparation, the same for every column of a
// scan, so it is done once: each imaginary part cy[k] rounded to double,
// what the rounding drops, and the sizes that keep the roots in range.
struct CertifiedRows {
  CertifiedRows(const Extended* cy, int n);
  int n;
  std::vector<double> dy;           // cy[k] rounded to double
  std::vector<double> tail;         // |cy[k] - dy[k]| (exact but in the subnormal range)
  std::vector<long double> absCy;   // |cy[k]|
  long double largest = 0;          // the largest |cy[k]|, infinite if one is NaN
};

// The counts of the points cx + i·cy[k], k = 0 .. n-1, that the certified
// kernel decides go to counts; the rows it cannot decide go to undecided (in
// any order), and their number is returned. Requires CertifiedApplies and a
// certified kernel this processor runs (IsCertified, KernelRuns).
int CertifiedCounts(Kernel kernel, Extended cx, const CertifiedRows& rows, Extended bailOut, int16_t maxIter,
                    int16_t* counts, int* undecided);
// The same for rows prepared on the spot.
int CertifiedCounts(Kernel kernel, Extended cx, const Extended* cy, int n, Extended bailOut,
                    int16_t maxIter, int16_t* counts, int* undecided);

// The bounds a point c~ starts with, from c^ = c~ rounded to double (dx, dy)
// and the tails the rounding drops (|c~x - c^x|, |c~y - c^y|): e0 and the
// constant cc of every step's bound (see certified_lanes.h, 1 and 4).
inline void CertifiedStartBounds(double dx, double dy, double tailX, double tailY, double& e0, double& cc) {
  // In double: the few roundings here (each at most 2^-53 of its value, a
  // tail lost below 2^-1022 at most 2^-1075) lie far inside the factor
  // 1 + 2^-39 and the term 2^-900, so e0 >= |c~x - c^x| + |c~y - c^y| and
  // cc >= (e0 + 1.01u|c^|1)(1 + 2^-40) + 2^-901, both at least 2^-900.
  constexpr double kGrow = 1 + 0x1p-39;
  constexpr double kU101 = 0x1.03p-53;  // at least 1.01u
  const double e = tailX + tailY;  // |c~x - c^x| + |c~y - c^y|
  e0 = e * kGrow + 0x1p-900;
  cc = (e + kU101 * (std::fabs(dx) + std::fabs(dy))) * kGrow + 0x1p-900;
}

// Whether the certified kernel can take a view with this bail-out and bound:
// the bail-out must be a double in [2^-100, 2^32], the bound at least 1.
bool CertifiedApplies(Extended bailOut, int maxIter);

// The factor R that turns an instruction set's approximate root r' into
// the bound R·r' >= √s (see RootBound in certified_lanes.h); its margin over
// the instruction's documented error is what the proof stands on, and the
// tests drive the kernel's step with roots that err by that much.
constexpr double kRootFactorAvx512 = 1 + 0x1p-12;  // VRSQRT14PD: relative error below 2^-14
constexpr double kRootFactorAvx2 = 1 + 0x1p-10;    // RSQRTPS: at most 1.5·2^-12, after rounding to float
// A certified kernel's bound on the root of a test value sm (>= √sm), for
// tests. (The entries of each instruction set's file, certified_*.cpp, are
// declared with its row, table.h.)
double RootBound(Kernel kernel, double sm);
