// The certified kernel in generic vector code, for every processor: two
// doubles per vector (SSE2 on x86-64), four vectors side by side; and the
// same code in the lane layout of AVX-512 (eight doubles, two vectors), which
// checks that layout's bookkeeping on any processor.
#include "fraktal/kernels/certified.h"

#include "fraktal/kernels/certified_lanes.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace {

typedef double Two __attribute__((vector_size(16)));
typedef double Eight __attribute__((vector_size(64)));

template <class Vector, int Groups>
struct Generic {
  using V = Vector;
  static constexpr int kWidth = sizeof(V) / sizeof(double);
  static constexpr int kGroups = Groups;
  // sqrt rounds correctly: √max(sm, 2^-120) <= (1 + u)·root, and √s <= √sm·(1 + 1.0001u).
  static constexpr double kRootFactor = 1 + 0x1p-40;

  static V Splat(double v) {
    V r;
    for (int i = 0; i < kWidth; ++i) r[i] = v;
    return r;
  }
  static V Load(const double* p) { return *reinterpret_cast<const V*>(p); }
  static void Store(double* p, V v) { *reinterpret_cast<V*>(p) = v; }
  static V MulAdd(V a, V b, V c) { return a * b + c; }
  static V RootBound(V sm) {
    V r;
    for (int i = 0; i < kWidth; ++i) r[i] = __builtin_sqrt(sm[i] > 0x1p-120 ? sm[i] : 0x1p-120);
    return r;
  }
  static unsigned Below(V a, V b) {
    unsigned bits = 0;
    for (int i = 0; i < kWidth; ++i) bits |= (a[i] < b[i] ? 1u : 0u) << i;
    return bits;
  }
};

#ifdef __wasm_simd128__
// WebAssembly SIMD: the root and the lane bits in one instruction each
// (f64x2.sqrt rounds correctly; pmax gives the floor for NaN, as above).
struct Simd128 : Generic<Two, 4> {
  static V RootBound(V sm) {
    return reinterpret_cast<V>(wasm_f64x2_sqrt(wasm_f64x2_pmax(wasm_f64x2_splat(0x1p-120), reinterpret_cast<v128_t>(sm))));
  }
  static unsigned Below(V a, V b) {
    return wasm_i64x2_bitmask(wasm_f64x2_lt(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
  }
};
using Narrow = Simd128;
#else
using Narrow = Generic<Two, 4>;
#endif
using Wide = Generic<Eight, 2>;

}  // namespace

int CertifiedRunGeneric(const CertifiedColumn& c, const int* rows, int n, int* undecided) {
  return CertifiedLanes<Kernel::kCertifiedGeneric, Narrow>(c, rows, n, undecided);
}
int CertifiedRunGenericWide(const CertifiedColumn& c, const int* rows, int n, int* undecided) {
  return CertifiedLanes<Kernel::kCertifiedGenericWide, Wide>(c, rows, n, undecided);
}

double RootBoundGeneric(double sm) { return Narrow::kRootFactor * Narrow::RootBound(Narrow::Splat(sm))[0]; }
double RootBoundGenericWide(double sm) { return Wide::kRootFactor * Wide::RootBound(Wide::Splat(sm))[0]; }
