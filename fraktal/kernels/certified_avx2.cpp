// The certified kernel on AVX2 with FMA: four doubles per vector, two vectors
// side by side. This file alone is compiled for AVX2; it runs only where the
// processor has it (KernelRuns).
#include "fraktal/kernels/certified.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "fraktal/kernels/certified_lanes.h"

namespace {

struct Avx2 {
  using V = __m256d;
  static constexpr int kWidth = 4;
  static constexpr int kGroups = 2;
  // The root from the single-precision reciprocal square root, whose relative
  // error is at most 1.5·2^-12, of sc = max(sm, 2^-120) rounded to float
  // (2^-24), times sc (one more rounding): root >= √sc·(1 - 3·2^-13), so
  // √sc <= (1 + 2^-10)·root, for every sm below 2^120 (the tests that decide
  // stay below 2^67).
  static constexpr double kRootFactor = kRootFactorAvx2;

  static V Splat(double v) { return _mm256_set1_pd(v); }
  static V Load(const double* p) { return _mm256_load_pd(p); }
  static void Store(double* p, V v) { _mm256_store_pd(p, v); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  static V RootBound(V sm) {
    const V sc = _mm256_max_pd(sm, _mm256_set1_pd(0x1p-120));
    return _mm256_mul_pd(sc, _mm256_cvtps_pd(_mm_rsqrt_ps(_mm256_cvtpd_ps(sc))));
  }
  static unsigned Below(V a, V b) { return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ))); }
};

}  // namespace

int CertifiedRunAvx2(const CertifiedColumn& c, const int* rows, int n, int* undecided) {
  return CertifiedLanes<Kernel::kCertifiedAvx2, Avx2>(c, rows, n, undecided);
}

double RootBoundAvx2(double sm) { return Avx2::kRootFactor * Avx2::RootBound(Avx2::Splat(sm))[0]; }

#else  // no AVX2 on this processor family: KernelRuns says so, and nothing calls these

int CertifiedRunAvx2(const CertifiedColumn&, const int*, int, int*) { return -1; }
double RootBoundAvx2(double) { return 0; }

#endif
