// The bounds a column's points start with, and the certified kernel of each
// instruction set over them.
#include "fraktal/kernels/certified.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The bounds are computed in the host's long double, which holds every
// extended value exactly (the x87's own, or binary128).
static_assert(__LDBL_MANT_DIG__ >= 64);

bool CertifiedApplies(Extended bailOutE, int maxIter) {
  const long double bailOut = static_cast<long double>(bailOutE);
  const double b = static_cast<double>(bailOut);
  // The idle lanes' orbit of 0 must pass the test, and the roots stay in range.
  return maxIter >= 1 && static_cast<long double>(b) == bailOut && b >= 0x1p-100 && b <= 0x1p32;
}

double RootBound(Kernel kernel, double sm) { return RowOf(kernel).rootBound(sm); }

CertifiedRows::CertifiedRows(const Extended* cy, int count)
    : n(count), dy(static_cast<size_t>(count)), tail(static_cast<size_t>(count)), absCy(static_cast<size_t>(count)) {
  for (int k = 0; k < n; ++k) {
    const long double y = static_cast<long double>(cy[k]);
    dy[k] = static_cast<double>(y);
    tail[k] = static_cast<double>(std::fabs(y - dy[k]));  // at most 11 bits: exact unless subnormal
    absCy[k] = std::fabs(y);
    largest = std::max(largest, std::isnan(y) ? HUGE_VALL : absCy[k]);  // a NaN row is checked on its own
  }
}

int CertifiedCounts(Kernel kernel, Extended cxE, const CertifiedRows& prepared, Extended bailOutE, int16_t maxIter,
                    int16_t* counts, int* undecided) {
  const long double cx = static_cast<long double>(cxE), bailOut = static_cast<long double>(bailOutE);
  const int n = prepared.n;
  // Each thread's buffers, kept from column to column (only the rows taken
  // are written and read).
  thread_local std::vector<double> e0, cc;
  thread_local std::vector<int> rows;
  if (e0.size() < static_cast<size_t>(n)) {
    e0.resize(static_cast<size_t>(n));
    cc.resize(static_cast<size_t>(n));
  }
  rows.clear();
  int left = 0;
  constexpr long double kHuge = 0x1p32L;  // keeps the test values in the roots' range
  if (!(std::fabs(cx) <= kHuge)) {
    for (int k = 0; k < n; ++k) undecided[left++] = k;
    return left;
  }
  const double dx = static_cast<double>(cx);
  const double tailX = static_cast<double>(std::fabs(cx - dx));  // as the rows' tails
  const bool allFit = std::fabs(cx) + prepared.largest <= kHuge;
  const double* const dy = prepared.dy.data();
  const double* const tail = prepared.tail.data();
  for (int k = 0; k < n; ++k) {
    if (!allFit && !(std::fabs(cx) + prepared.absCy[k] <= kHuge)) {
      undecided[left++] = k;
      continue;
    }
    CertifiedStartBounds(dx, dy[k], tailX, tail[k], e0[k], cc[k]);
    rows.push_back(k);
  }
  const CertifiedColumn c{dx, dy, e0.data(), cc.data(), static_cast<double>(bailOut), maxIter, counts};
  const int m = static_cast<int>(rows.size());
  if (const CertifiedRun run = RowOf(kernel).run; run != nullptr)
    return left + run(c, rows.data(), m, undecided + left);
  for (int j = 0; j < m; ++j) undecided[left++] = rows[j];
  return left;
}

int CertifiedCounts(Kernel kernel, Extended cx, const Extended* cy, int n, Extended bailOut, int16_t maxIter,
                    int16_t* counts, int* undecided) {
  return CertifiedCounts(kernel, cx, CertifiedRows(cy, n), bailOut, maxIter, counts, undecided);
}
