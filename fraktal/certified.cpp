// Which certified kernels this processor runs, and the bounds a column's
// points start with.
#include "fraktal/certified.h"

#include <cmath>
#include <vector>

bool IsaRuns(VectorIsa isa) {
  switch (isa) {
    case VectorIsa::kAvx512:
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
      return __builtin_cpu_supports("avx512f");
#else
      return false;
#endif
    case VectorIsa::kAvx2:
#if defined(__x86_64__) || defined(__i386__)
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
    case VectorIsa::kPortable:
    case VectorIsa::kPortableWide:
      return true;
  }
  return false;
}

// The bounds are computed in the host's long double, which holds every
// extended value exactly (the x87's own, or binary128).
static_assert(__LDBL_MANT_DIG__ >= 64);

bool CertifiedApplies(Extended bailOutE, int maxIter) {
  const long double bailOut = static_cast<long double>(bailOutE);
  const double b = static_cast<double>(bailOut);
  // The idle lanes' orbit of 0 must pass the test, and the roots stay in range.
  return maxIter >= 1 && static_cast<long double>(b) == bailOut && b >= 0x1p-100 && b <= 0x1p32;
}

double RootBound(VectorIsa isa, double sm) {
  switch (isa) {
    case VectorIsa::kAvx512:
      return RootBoundAvx512(sm);
    case VectorIsa::kAvx2:
      return RootBoundAvx2(sm);
    default:
      return RootBoundPortable(sm);
  }
}

int CertifiedCounts(VectorIsa isa, Extended cxE, const Extended* cyE, int n, Extended bailOutE,
                    int16_t maxIter, int16_t* counts, int* undecided) {
  const long double cx = static_cast<long double>(cxE), bailOut = static_cast<long double>(bailOutE);
  // Each thread's buffers, kept from column to column (only the rows taken
  // are written and read).
  thread_local std::vector<double> cyd, e0, cc;
  thread_local std::vector<int> rows;
  if (cyd.size() < static_cast<size_t>(n)) {
    cyd.resize(static_cast<size_t>(n));
    e0.resize(static_cast<size_t>(n));
    cc.resize(static_cast<size_t>(n));
  }
  rows.clear();
  int left = 0;
  constexpr long double kHuge = 0x1p32L;  // keeps the test values in the roots' range
  const bool xFits = std::fabs(cx) <= kHuge;
  const double dx = xFits ? static_cast<double>(cx) : 0;
  const long double tailX = std::fabs(cx - dx);  // exact
  for (int k = 0; k < n; ++k) {
    const long double cyk = static_cast<long double>(cyE[k]);
    if (!xFits || !(std::fabs(cx) + std::fabs(cyk) <= kHuge)) {
      undecided[left++] = k;
      continue;
    }
    const double dy = static_cast<double>(cyk);
    const long double e = tailX + std::fabs(cyk - dy);  // |c~x - c^x| + |c~y - c^y|
    const long double grow = 1 + 0x1p-40L;                // covers the roundings here
    cyd[k] = dy;
    e0[k] = static_cast<double>(e * grow + 0x1p-900L);
    cc[k] = static_cast<double>((e + 1.01L * 0x1p-53L * (std::fabs(dx) + std::fabs(dy))) * grow + 0x1p-900L);
    rows.push_back(k);
  }
  const CertifiedColumn c{dx, cyd.data(), e0.data(), cc.data(), static_cast<double>(bailOut), maxIter, counts};
  const int m = static_cast<int>(rows.size());
  switch (isa) {
    case VectorIsa::kAvx512:
      return left + CertifiedRunAvx512(c, rows.data(), m, undecided + left);
    case VectorIsa::kAvx2:
      return left + CertifiedRunAvx2(c, rows.data(), m, undecided + left);
    case VectorIsa::kPortable:
      return left + CertifiedRunPortable(c, rows.data(), m, undecided + left);
    case VectorIsa::kPortableWide:
      return left + CertifiedRunPortableWide(c, rows.data(), m, undecided + left);
  }
  return left;
}
