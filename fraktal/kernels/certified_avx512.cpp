// The certified kernel on AVX-512: eight doubles per vector, two vectors side
// by side. This file alone is compiled for AVX-512F; it runs only where the
// processor has it (KernelRuns). The same lane layout runs in generic code on any
// processor (CertifiedRunGenericWide), which the tests compare.
#include "fraktal/kernels/certified.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "fraktal/kernels/certified_lanes.h"

namespace {

struct Avx512 {
  using V = __m512d;
  static constexpr int kWidth = 8;
  static constexpr int kGroups = 2;
  // The root from the double reciprocal square root, whose relative error is
  // below 2^-14, of sc = max(sm, 2^-120), times sc (one more rounding):
  // root >= √sc·(1 - 2^-14)(1 - u), so √s <= √sm·(1 + 1.0001u) <= (1 + 2^-13)·root,
  // for every sm (no narrowing to single precision, so no range limit but
  // the 2^-120 floor).
  static constexpr double kRootFactor = kRootFactorAvx512;

  static V Splat(double v) { return _mm512_set1_pd(v); }
  static V Load(const double* p) { return _mm512_load_pd(p); }
  static void Store(double* p, V v) { _mm512_store_pd(p, v); }
  static V MulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
  // (The zero-masked forms with every lane kept are the plain instructions;
  // the unmasked intrinsics make GCC 12 warn about their own placeholder.)
  static V RootBound(V sm) {
    const V sc = _mm512_maskz_max_pd(0xFF, sm, _mm512_set1_pd(0x1p-120));
    return _mm512_mul_pd(sc, _mm512_maskz_rsqrt14_pd(0xFF, sc));
  }
  static unsigned Below(V a, V b) { return static_cast<unsigned>(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ)); }
};

}  // namespace

int CertifiedRunAvx512(const CertifiedColumn& c, const int* rows, int n, int* undecided) {
  return CertifiedLanes<Kernel::kCertifiedAvx512, Avx512>(c, rows, n, undecided);
}

double RootBoundAvx512(double sm) { return Avx512::kRootFactor * Avx512::RootBound(Avx512::Splat(sm))[0]; }

#else  // no AVX-512 on this processor family: KernelRuns says so, and nothing calls these

int CertifiedRunAvx512(const CertifiedColumn&, const int*, int, int*) { return -1; }
double RootBoundAvx512(double) { return 0; }

#endif
