#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fraktal/certified.h"
#include "fraktal/fraktal.h"
#include "pc/tests/extended/literal.h"

namespace {

std::vector<VectorIsa> RunnableIsas() {
  std::vector<VectorIsa> isas;
  for (VectorIsa isa : {VectorIsa::kAvx512, VectorIsa::kAvx2, VectorIsa::kPortable, VectorIsa::kPortableWide})
    if (IsaRuns(isa)) isas.push_back(isa);
  return isas;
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
  for (VectorIsa isa : RunnableIsas())
    for (const Case& c : cases) {
      const std::string what = std::to_string(static_cast<int>(isa)) + " c " + std::to_string(static_cast<double>(c.cx)) +
                               " " + std::to_string(static_cast<double>(c.cy));
      int16_t count = -1;
      int undecided = -1;
      ASSERT_TRUE(CertifiedApplies(c.bailOut, c.maxIter));
      const int left = CertifiedCounts(isa, c.cx, &c.cy, 1, c.bailOut, c.maxIter, &count, &undecided);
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
  for (VectorIsa isa : RunnableIsas())
    for (Extended cx : {-0.75_x, 0.26_x, -1.9_x})
      for (int16_t maxIter : {int16_t{1}, int16_t{2}, int16_t{17}, int16_t{600}}) {
        std::vector<int16_t> counts(cy.size(), -1);
        std::vector<int> undecided(cy.size(), -1);
        const int n = static_cast<int>(cy.size());
        const int left = CertifiedCounts(isa, cx, cy.data(), n, 4, maxIter, counts.data(), undecided.data());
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
  for (VectorIsa isa : RunnableIsas()) {
    auto check = [isa](double sm) {
      const long double root = std::sqrt(static_cast<long double>(sm) * (1 + 3 * 0x1p-53L));
      const double r = RootBound(isa, sm);
      ASSERT_GE(static_cast<long double>(r), root) << static_cast<int>(isa) << " " << sm;
      ASSERT_GE(r, 0x1p-60) << static_cast<int>(isa) << " " << sm;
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

TEST(Certified, KernelNamesAsTheTestHookTakesThem) {
  struct Case {
    const char* name;
    bool ok;
  };
  for (const Case& c : {Case{"auto", true}, Case{"x87", true}, Case{"portable", true},
                        Case{"avx2", KernelRuns(CountKernel::kAvx2)}, Case{"avx512", KernelRuns(CountKernel::kAvx512)},
                        Case{"plain", true}, Case{"AVX2", false}, Case{"", false}, Case{"sse", false}}) {
    std::string error;
    EXPECT_EQ(SelectKernel(c.name, error), c.ok) << c.name;
    EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
  }
  RenderKernel = CountKernel::kAuto;
  PlainLoop = false;
  EXPECT_TRUE(KernelRuns(ResolveKernel(CountKernel::kAuto)));
  EXPECT_NE(ResolveKernel(CountKernel::kAuto), CountKernel::kAuto);
}

}  // namespace
