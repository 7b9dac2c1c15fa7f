// The certified kernel in plain vector code, for every processor: two
// doubles per vector (SSE2 on x86-64), four vectors side by side.
#include "fraktal/certified.h"

#include "fraktal/certified_kernel.h"

namespace {

struct Portable {
  using V = double __attribute__((vector_size(16)));
  static constexpr int kWidth = 2;
  static constexpr int kGroups = 4;
  // sqrt rounds correctly: √max(sm, 2^-120) <= (1 + u)·root, and √s <= √sm·(1 + 1.0001u).
  static constexpr double kRootFactor = 1 + 0x1p-40;

  static V Splat(double v) { return V{v, v}; }
  static V Load(const double* p) { return *reinterpret_cast<const V*>(p); }
  static void Store(double* p, V v) { *reinterpret_cast<V*>(p) = v; }
  static V MulAdd(V a, V b, V c) { return a * b + c; }
  static V RootBound(V sm) {
    V r;
    for (int i = 0; i < kWidth; ++i) r[i] = __builtin_sqrt(sm[i] > 0x1p-120 ? sm[i] : 0x1p-120);
    return r;
  }
  template <class M>
  static unsigned Lanes(M m) {
    unsigned bits = 0;
    for (int i = 0; i < kWidth; ++i) bits |= (m[i] != 0 ? 1u : 0u) << i;
    return bits;
  }
};

}  // namespace

int CertifiedRunPortable(const CertifiedColumn& c, const int* rows, int n, int* undecided) {
  return CertifiedLanes<Portable>(c, rows, n, undecided);
}

double RootBoundPortable(double sm) { return Portable::kRootFactor * Portable::RootBound(Portable::Splat(sm))[0]; }
