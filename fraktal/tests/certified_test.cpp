#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/certified.h"
#include "fraktal/tests/cpu_flags.h"
#include "fraktal/test_hook.h"
#include "pc/extended_literal.h"

// The kernel's step and escape test, here over one lane.
#include "fraktal/kernels/certified_lanes.h"

namespace {

std::vector<Kernel> RunnableCertifiedKernels() {
  std::vector<Kernel> kernels;
  for (const KernelRow& row : kKernelTable)
    if (IsCertified(row.kernel) && KernelRuns(row.kernel)) kernels.push_back(row.kernel);
  return kernels;
}

// What the kernel must say of a point: decided (with the plain loop's
// count), undecided, or either (only the count must be right when decided).
enum Verdict { kDecided, kUndecided, kEither };

// Points where the double orbit lies on or next to the escape test's edge,
// and points far outside.
TEST(Certified, PointsAtTheEdgesOfTheTest) {
  struct Case {
    Extended cx, cy, bailOut;
    int16_t maxIter;
    Verdict verdict;
  };
  const Case cases[] = {
      {-2, 0, 4, 3072, kUndecided},             // |z|² exactly 4 for ever: the strict test never fires
      {-2 - 0x1p-62_x, 0, 4, 512, kUndecided},    // the extended point escapes at once, its double is -2
      {-2 + 0x1p-62_x, 0, 4, 512, kUndecided},    // ... and this one not at step 0
      {2, 0, 4, 512, kUndecided},               // |c|² = 4 exactly, then z1 = 6
      {0, 2, 4, 512, kUndecided},
      {0, 2 + 0x1p-60_x, 4, 512, kUndecided},     // just outside, by less than a double's step
      {2.0000001_x, 0, 4, 512, kDecided},        // clearly outside
      {3, 0, 4, 512, kDecided},                 // |c|² > bail-out: count 0
      {1.5_x, 1.5_x, 4, 512, kDecided},
      {-1.5_x, -1.5_x, 5, 512, kDecided},
      {1e9_x, 1e9_x, 4, 512, kDecided},
      {1e30_x, 1e30_x, 4, 512, kUndecided},       // beyond the kernel's range
      {0x1p600_x, 0, 4, 512, kUndecided},
      {0, -0x1p40_x, 4, 512, kUndecided},
      {0, ExtendedFromBits(0x7FFF, 0xC000000000000000), 4, 512, kUndecided},  // NaN
      {0, 0, 4, 512, kDecided},                 // never escapes: runs to the bound
      {-1, 0, 4, 17152, kDecided},              // the period-2 cycle
      {0.25_x, 0, 4, 1536, kEither},             // the cusp
      {0.26_x, 0, 4, 1536, kDecided},
      {-0.75_x, 0.1_x, 4, 1, kDecided},           // bound 1
      {-0.75_x, 3, 4, 1, kDecided},
      {-1.37006_x, 0.00727_x, 4, 512, kEither},
  };
  for (Kernel kernel : RunnableCertifiedKernels())
    for (const Case& c : cases) {
      const std::string what = std::string(KernelName(kernel)) + " c " + std::to_string(static_cast<double>(c.cx)) +
                               " " + std::to_string(static_cast<double>(c.cy));
      int16_t count = -1;
      int undecided = -1;
      ASSERT_TRUE(CertifiedApplies(c.bailOut, c.maxIter));
      const int left = CertifiedCounts(kernel, c.cx, &c.cy, 1, c.bailOut, c.maxIter, &count, &undecided);
      ASSERT_TRUE(left == 0 || (left == 1 && undecided == 0)) << what;
      if (c.verdict != kEither) {
        EXPECT_EQ(left == 0, c.verdict == kDecided) << what;
      }
      if (left == 0) {
        EXPECT_EQ(count, EscapeIterations(c.cx, c.cy, c.bailOut, c.maxIter)) << what;
      }
    }
}

// A column over the edge of the set with every lane refilled many times;
// decided counts equal the plain loop's, and nearly all are decided. One row
// in the middle is beyond the kernel's range and stays undecided.
TEST(Certified, ColumnThroughTheSetsEdge) {
  std::vector<Extended> cy(777);
  for (size_t k = 0; k < cy.size(); ++k) cy[k] = -0.6_x + 0.0016_x * Extended(static_cast<int32_t>(k));
  constexpr size_t kFar = 300;
  cy[kFar] = 0x1p40_x;
  for (Kernel kernel : RunnableCertifiedKernels())
    for (Extended cx : {-0.75_x, 0.26_x, -1.9_x})
      for (int16_t maxIter : {int16_t{1}, int16_t{2}, int16_t{17}, int16_t{600}}) {
        std::vector<int16_t> counts(cy.size(), -1);
        std::vector<int> undecided(cy.size(), -1);
        const int n = static_cast<int>(cy.size());
        const int left = CertifiedCounts(kernel, cx, cy.data(), n, 4, maxIter, counts.data(), undecided.data());
        std::vector<bool> open(cy.size(), false);
        for (int j = 0; j < left; ++j) open[static_cast<size_t>(undecided[j])] = true;
        EXPECT_TRUE(open[kFar]) << cx << " " << maxIter;
        for (size_t k = 0; k < cy.size(); ++k) {
          if (!open[k]) {
            ASSERT_EQ(counts[k], EscapeIterations(cx, cy[k], 4, maxIter)) << cx << " " << cy[k];
          }
        }
        EXPECT_LT(left, n / 50) << cx << " " << maxIter;
      }
}

// The root bound behind the error bound: at least the root of the exact
// sum of squares (up to 1 + 3u above sm) over every float mantissa of two
// binades, and at every exponent the tests reach and far beyond.
TEST(Certified, RootBoundIsAnUpperBound) {
  for (Kernel kernel : RunnableCertifiedKernels()) {
    auto check = [kernel](double sm) {
      const long double root = std::sqrt(static_cast<long double>(sm) * (1 + 3 * 0x1p-53L));
      const double r = RootBound(kernel, sm);
      ASSERT_GE(static_cast<long double>(r), root) << KernelName(kernel) << " " << sm;
      ASSERT_GE(r, 0x1p-60) << KernelName(kernel) << " " << sm;
    };
    for (uint32_t m = 0; m < (1u << 23); ++m) {
      const double f = 1 + static_cast<double>(m) * 0x1p-23;
      check(f);
      check(2 * f + 0x1p-24);  // between two floats
    }
    for (int ex = -1074; ex <= 119; ++ex)
      for (double f : {1.0, 1.3, 1.999999}) check(std::ldexp(f, ex));
    check(0);
  }
}

TEST(Certified, AppliesToExactPositiveBailOutsAndBoundsFromOne) {
  EXPECT_TRUE(CertifiedApplies(4, 512));
  EXPECT_TRUE(CertifiedApplies(5, 1));
  EXPECT_FALSE(CertifiedApplies(4, 0));
  EXPECT_FALSE(CertifiedApplies(4.1_x, 512));  // no double
  EXPECT_FALSE(CertifiedApplies(0, 512));
  EXPECT_FALSE(CertifiedApplies(-4, 512));
  EXPECT_TRUE(CertifiedApplies(0x1p32_x, 512));
  EXPECT_FALSE(CertifiedApplies(0x1p33_x, 512));
}

// One lane of the kernel with an instruction set's root bound and its kind
// of MulAdd (fused on AVX2 and AVX-512).
template <bool Fused>
struct OneLane {
  using V = double;
  static constexpr int kWidth = 1;
  static constexpr int kGroups = 1;
  static constexpr double kRootFactor = 1;  // RootBound below is R·r' itself
  static inline Kernel kernel = Kernel::kCertifiedGeneric;
  static double Splat(double v) { return v; }
  static double MulAdd(double a, double b, double c) { return Fused ? std::fma(a, b, c) : a * b + c; }
  static double RootBound(double sm) { return ::RootBound(kernel, sm); }
  static unsigned Below(double a, double b) { return a < b ? 1u : 0u; }
};

// What the bound property found over a set of points.
struct Findings {
  int points = 0, decided = 0, failures = 0;
  std::string first;  // the first failure
  void Fail(const std::string& what) {
    if (failures++ == 0) first = what;
  }
};

std::string Describe(Extended cx, Extended cy, int step) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "c = %.21Lg %+.21Lg i, step %d: ", static_cast<long double>(cx),
                static_cast<long double>(cy), step);
  return buf;
}

// The double orbit of c~ rounded, with the bound the kernel carries, beside
// the extended orbit of c~ itself: at every step the bound is at least the
// distance between the two, every step the kernel lets go on does not
// escape in extended, and a step it decides escaping does.
template <class Isa>
void WalkBeside(Extended cxE, Extended cyE, Extended bailOut, int16_t maxIter, Findings& f) {
  const long double cx = static_cast<long double>(cxE), cy = static_cast<long double>(cyE);
  const double dx = static_cast<double>(cx), dy = static_cast<double>(cy);
  double e0 = 0, cc = 0;
  CertifiedStartBounds(dx, dy, static_cast<double>(std::fabs(cx - dx)), static_cast<double>(std::fabs(cy - dy)), e0,
                       cc);
  const StepConstants<Isa> k(dx, static_cast<double>(static_cast<long double>(bailOut)));
  double x = dx, y = dy, e = 2 * e0;  // the lanes carry E = 2e
  const double twiceCc = 2 * cc;
  Extended xe = cxE, ye = cyE;
  ++f.points;
  for (int i = 0;; ++i) {
    const long double ddx = static_cast<long double>(xe) - x, ddy = static_cast<long double>(ye) - y;
    const long double distance = std::sqrt(ddx * ddx + ddy * ddy);
    if (!(static_cast<long double>(e) / 2 >= distance)) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "bound %.6La below the distance %.6La", static_cast<long double>(e) / 2, distance);
      return f.Fail(Describe(cxE, cyE, i) + buf);
    }
    // The step's bound grows by t >= (1 + 2^-33)(2|z^| + e) (see 3 in
    // certified_lanes.h), with |z^| the exact modulus of the double orbit.
    const long double modulus = std::sqrt(static_cast<long double>(x) * x + static_cast<long double>(y) * y);
    double sm = 0, eo = 0, t = 0;
    const bool goesOn = Step(k, x, y, e, dy, twiceCc, sm, eo, t) != 0;
    if (!(static_cast<long double>(t) >= (1 + 0x1p-33L) * (2 * modulus + static_cast<long double>(eo) / 2))) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "the step's factor %.6La below 2|z| + e = %.6La", static_cast<long double>(t),
                    2 * modulus + static_cast<long double>(eo) / 2);
      return f.Fail(Describe(cxE, cyE, i) + buf);
    }
    const Extended x2 = xe * xe;
    const Extended y2 = ye * ye;
    const bool escapes = x2 + y2 > bailOut;
    if (!goesOn) {
      if (Escapes(k, eo, t, sm) != 0) {
        ++f.decided;
        if (!escapes) f.Fail(Describe(cxE, cyE, i) + "decided escaping, but the extended orbit goes on");
      }
      return;
    }
    if (escapes) return f.Fail(Describe(cxE, cyE, i) + "went on, but the extended orbit escapes");
    ye = (xe * 2) * ye + cyE;
    xe = (x2 - y2) + cxE;
    if (i + 1 == maxIter) {
      ++f.decided;
      return;
    }
  }
}

void WalkBeside(Kernel kernel, Extended cx, Extended cy, Extended bailOut, int16_t maxIter, Findings& f) {
  if (RowOf(kernel).fused) {
    OneLane<true>::kernel = kernel;
    WalkBeside<OneLane<true>>(cx, cy, bailOut, maxIter, f);
  } else {
    OneLane<false>::kernel = kernel;
    WalkBeside<OneLane<false>>(cx, cy, bailOut, maxIter, f);
  }
}

// The certified bound as a property: random points near the set's edge and
// random pixels of the deepest views, each walked beside its extended orbit
// (WalkBeside), and each decided by the kernels of every instruction set
// with the extended count. A bound that misses one of the roundings of a
// step falls below the true distance somewhere here.
struct Point {
  Extended cx, cy, bailOut;
  int16_t maxIter;
};

// The points the bound is checked on: 1200 near the edge (slow escapers and
// points just inside) and 900 random pixels of the deepest views.
void PropertyPoints(std::vector<Point>& edge, std::vector<Point>& deep) {
  std::mt19937_64 random(29);
  // Near the edge: slow escapers and points just inside, in -2.2..0.8 x -1.3..1.3.
  const Extended stepX = Extended(3) / Extended(1 << 30), stepY = Extended(2.6f) / Extended(1 << 30);
  while (edge.size() < 1200) {
    const Extended cx = Extended(static_cast<int32_t>(random() % (1u << 30))) * stepX - 2.2_x;
    const Extended cy = Extended(static_cast<int32_t>(random() % (1u << 30))) * stepY - 1.3_x;
    if (EscapeIterations(cx, cy, 4, 2000) >= 24) edge.push_back({cx, cy, 4, 2000});
  }
  // The deepest views, at random pixels.
  for (int view : {3, 4, 5}) {
    SelectView(static_cast<uint8_t>(view));
    View v = CurrentView;
    DerivePixelSizes(v);
    for (int j = 0; j < 300; ++j) {
      const int p = static_cast<int>(random() % 1024), q = static_cast<int>(random() % 768);
      deep.push_back({PointX(v, p), PointY(v, q), v.BailOut, v.MaxIter});
    }
  }
}

TEST(Certified, TheCarriedBoundHoldsAtEveryStep) {
  std::vector<Point> edge, deep;
  PropertyPoints(edge, deep);
  for (Kernel kernel : RunnableCertifiedKernels()) {
    for (const auto* points : {&edge, &deep}) {
      SCOPED_TRACE(::testing::Message() << "kernel " << KernelName(kernel) << ", "
                                        << (points == &edge ? "near the edge" : "deep views"));
      Findings f;
      int kernelDecided = 0;
      for (const Point& pt : *points) {
        WalkBeside(kernel, pt.cx, pt.cy, pt.bailOut, pt.maxIter, f);
        int16_t count = -1;
        int undecided = -1;
        if (CertifiedCounts(kernel, pt.cx, &pt.cy, 1, pt.bailOut, pt.maxIter, &count, &undecided) == 0) {
          ++kernelDecided;
          ASSERT_EQ(count, EscapeIterations(pt.cx, pt.cy, pt.bailOut, pt.maxIter)) << Describe(pt.cx, pt.cy, -1);
        }
      }
      EXPECT_EQ(f.failures, 0) << f.first;
      // Not a bound that decides nothing: most points are decided.
      EXPECT_GT(f.decided, f.points / 2) << f.decided << " of " << f.points;
      EXPECT_GT(kernelDecided, f.points / 2) << kernelDecided << " of " << f.points;
      std::printf("%s, kernel %s: %d of %d decided (the kernel %d)\n", points == &edge ? "edge" : "deep",
                  KernelName(kernel), f.decided, f.points, kernelDecided);
    }
  }
}

// A reciprocal square root of v at the edge of an instruction's documented
// relative error err, low (sign -1) or high (+1): the value of type T
// nearest (1/√v)(1 + sign·err) that is still within err of 1/√v.
template <class T>
T WorstRsqrt(T v, int sign, long double err) {
  const long double exact = 1 / std::sqrt(static_cast<long double>(v));
  const long double edge = exact * (1 + sign * err);
  T r = static_cast<T>(edge);
  if (sign < 0 && static_cast<long double>(r) < edge) r = std::nextafter(r, std::numeric_limits<T>::infinity());
  if (sign > 0 && static_cast<long double>(r) > edge) r = std::nextafter(r, T(0));
  return r;
}

// One lane of the AVX-512 kernel (fused multiply-adds, its root factor),
// its root from a VRSQRT14PD that errs by 2^-14: sc·rsqrt(sc), sc = max(sm, 2^-120).
template <int Sign>
struct WorstAvx512 : OneLane<true> {
  static constexpr double kRootFactor = kRootFactorAvx512;
  static double RootBound(double sm) {
    const double sc = sm > 0x1p-120 ? sm : 0x1p-120;
    return sc * WorstRsqrt(sc, Sign, 0x1p-14L);
  }
};

// The same for AVX2: sc rounded to float, an RSQRTPS that errs by 1.5·2^-12.
template <int Sign>
struct WorstAvx2 : OneLane<true> {
  static constexpr double kRootFactor = kRootFactorAvx2;
  static double RootBound(double sm) {
    const double sc = sm > 0x1p-120 ? sm : 0x1p-120;
    return sc * static_cast<double>(WorstRsqrt(static_cast<float>(sc), Sign, 1.5L * 0x1p-12L));
  }
};

// The carried bound with the roots of AVX-512 and AVX2 at the edge of the
// errors their instructions are documented to keep within (VRSQRT14PD below
// 2^-14, RSQRTPS at most 1.5·2^-12, relative), either way, on every
// processor: the kernels' root factors must cover the worst root an
// instruction may give, not only the roots this processor gives.
TEST(Certified, TheBoundHoldsWithTheWorstRootsTheInstructionsAllow) {
  std::vector<Point> edge, deep;
  PropertyPoints(edge, deep);
  auto walk = [&](auto lane, const char* what) {
    for (const auto* points : {&edge, &deep}) {
      Findings f;
      for (const Point& pt : *points) WalkBeside<decltype(lane)>(pt.cx, pt.cy, pt.bailOut, pt.maxIter, f);
      EXPECT_EQ(f.failures, 0) << what << ": " << f.first;
      EXPECT_GT(f.decided, f.points / 2) << what << ": " << f.decided << " of " << f.points;
    }
  };
  walk(WorstAvx512<-1>{}, "VRSQRT14PD 2^-14 low");
  walk(WorstAvx512<+1>{}, "VRSQRT14PD 2^-14 high");
  walk(WorstAvx2<-1>{}, "RSQRTPS 1.5*2^-12 low");
  walk(WorstAvx2<+1>{}, "RSQRTPS 1.5*2^-12 high");
}

// The names the hook takes, and the kernel "auto" stands for: AVX-512 where
// the processor has it, else AVX2 (with FMA), else the x87 kernels, or the
// generic kernel in a build with the extended reals in integers.
TEST(Certified, KernelNamesAsTheTestHookTakesThem) {
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
  const bool avx512 = CpuReports("avx512f");
#else
  const bool avx512 = false;  // built for x86-64 only
#endif
  const bool avx2 = CpuReports("avx2") && CpuReports("fma");
  struct Case {
    const char* name;
    bool ok;
  };
  for (const Case& c : {Case{"auto", true}, Case{"extended", true}, Case{"generic", true},
                        Case{"generic-wide", true}, Case{"avx2", avx2}, Case{"avx512", avx512}, Case{"plain", true},
                        Case{"AVX2", false}, Case{"", false}, Case{"sse", false}, Case{"x87", false}}) {
    std::string error;
    EXPECT_EQ(SelectKernel(c.name, error), c.ok) << c.name;
    EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
  }
  RenderKernel = Kernel::kAuto;
  PlainLoop = false;
#if QUARVEL_EXTENDED_SOFT
  const Kernel fallback = Kernel::kCertifiedGeneric;
#else
  const Kernel fallback = Kernel::kExtended;
#endif
  const Kernel best = avx512 ? Kernel::kCertifiedAvx512 : avx2 ? Kernel::kCertifiedAvx2 : fallback;
  EXPECT_STREQ(KernelName(ResolveKernel(Kernel::kAuto)), KernelName(best));
}

}  // namespace
