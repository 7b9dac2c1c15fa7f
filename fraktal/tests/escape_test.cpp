#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "fraktal/count_workers.h"
#include "fraktal/fraktal.h"
#include "fraktal/kernels/dispatch.h"
#include "fraktal/kernels/extended_kernels.h"
#include "pc/extended_literal.h"

namespace {

// The column kernels this processor runs, each certified one with the
// extended kernels behind it, and the extended kernels alone.
std::vector<Kernel> RunnableKernels() {
  std::vector<Kernel> kernels;
  for (const KernelRow& row : kKernelTable)
    if (KernelRuns(row.kernel)) kernels.push_back(row.kernel);
  return kernels;
}

using Iteration = int16_t (*)(Extended, Extended, Extended, int16_t);
const Iteration kIterations[] = {EscapeIterations, EscapeIterationsCycle};

TEST(EscapeIterations, ClassicPoints) {
  struct Case {
    Extended cx, cy, bailOut;
    int16_t maxIter, count;
  };
  const Case cases[] = {
      {0, 0, 4, 512, 512},        // the centre never escapes
      {-2, 0, 4, 3072, 3072},     // |z|^2 stays exactly 4: the strict test never fires
      {-2, 0, 3.999_x, 100, 0},    // ... but it does at once when the bail-out is lower
      {2, 0, 4, 512, 1},          // z1 = 6
      {1.5_x, 1.5_x, 4, 512, 0},    // |c|^2 > bail-out
      {0, 2.0000001_x, 4, 512, 0},
      {0, 0, 4, 0, 0},            // bound 0
      {-1, 0, 4, 17152, 17152},   // the period-2 cycle 0, -1
      {0.25_x, 0, 4, 1536, 1536},  // the cusp: slow convergence from below
      {0.26_x, 0, 4, 1536, 29},
  };
  for (Iteration k : kIterations)
    for (const Case& c : cases)
      EXPECT_EQ(k(c.cx, c.cy, c.bailOut, c.maxIter), c.count) << c.cx << " " << c.cy << " " << c.bailOut;
}

TEST(ColorIndex, CountsToColoursForSeveralBounds) {
  struct Case {
    int16_t maxIter, count;
    int colour;
  };
  const Case cases[] = {
      {512, 0, 0},   {512, 1, 0},   {512, 2, 0},     {512, 3, 1},     {512, 4, 1},   {512, 5, 2},
      {512, 511, 255}, {512, 512, 255}, {64, 0, 0},  {64, 1, 3},      {64, 2, 7},    {64, 64, 255},
      {256, 0, 0},   {256, 1, 0},   {256, 2, 1},     {256, 256, 255}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    ColorDivisor = ComputeColorDivisor(c.maxIter);
    EXPECT_EQ(ColorIndex(c.count), c.colour) << c.maxIter << " " << c.count;
  }
  // Every count of every bound in use: ceil(256 c / bound) - 1, never 256.
  for (int16_t m : {int16_t{64}, int16_t{256}, int16_t{512}, int16_t{1536}, int16_t{3072}, int16_t{17152}}) {
    ColorDivisor = ComputeColorDivisor(m);
    for (int c = 1; c <= m; ++c) ASSERT_EQ(ColorIndex(static_cast<int16_t>(c)), (256 * c + m - 1) / m - 1) << m << " " << c;
  }
}

TEST(PixelPoint, DefaultViewPixelOnTheAxisIsExactlyMinusTwo) {
  SelectView(0);
  DerivePixelSizes(CurrentView);
  EXPECT_EQ(PixelX(0), -2.0_x);
  EXPECT_EQ(PixelY(384), 0.0_x);
  EXPECT_EQ(PixelY(0), CurrentView.YTop);
  EXPECT_EQ(EscapeIterations(PixelX(0), PixelY(384), CurrentView.BailOut, CurrentView.MaxIter), 3072);
}

// The counts of the workers equal those of the plain iteration, pixel for
// pixel, in every view of the table; a coarse grid keeps the run short (the
// benchmark compares full pictures).
TEST(CountWorkers, EveryViewEqualsThePlainIteration) {
  for (int n = 0; n <= 31; ++n) {
    SelectView(static_cast<uint8_t>(n));
    DerivePixelSizes(CurrentView);
    const ScanGrid grid{CurrentView, 7, 5};
    CountWorkers workers(grid, 0);
    int mismatches = 0;
    for (int j = 0; j < grid.Columns(); ++j) {
      const int16_t* counts = workers.Column(j, [] {});
      const int p = j * grid.columnStep;
      for (int k = 0; k < grid.Rows(); ++k) {
        const int16_t plain =
            EscapeIterations(PixelX(p), PixelY(k * grid.rowStep), CurrentView.BailOut, CurrentView.MaxIter);
        if (counts[k] != plain && ++mismatches <= 5)
          ADD_FAILURE() << "view " << n << " pixel " << p << "," << k * grid.rowStep << ": " << counts[k]
                        << " != " << plain;
      }
    }
    EXPECT_EQ(mismatches, 0) << "view " << n;
  }
}

TEST(CountWorkers, AnyNumberOfWorkersGivesTheSameCounts) {
  SelectView(31);
  DerivePixelSizes(CurrentView);
  const ScanGrid grid{CurrentView, 64, 48};
  std::vector<int16_t> reference(static_cast<size_t>(grid.Columns()) * grid.Rows());
  std::atomic<bool> stop{false};
  const ScanRows rows(grid);
  for (int j = 0; j < grid.Columns(); ++j)
    ASSERT_TRUE(ComputeColumn(grid, rows, j, &reference[j * grid.Rows()], stop));
  for (unsigned threads : {1u, 3u, 0u}) {
    CountWorkers workers(grid, threads);
    for (int j = 0; j < grid.Columns(); ++j) {
      const int16_t* counts = workers.Column(j, [] {});
      for (int k = 0; k < grid.Rows(); ++k) ASSERT_EQ(counts[k], reference[j * grid.Rows() + k]);
    }
  }
}

TEST(CountWorkers, StopsPromptlyWhenDroppedEarly) {
  SelectView(19);  // the slowest view
  DerivePixelSizes(CurrentView);
  CountWorkers workers(ScanGrid{CurrentView, 1, 1}, 0);
  workers.Column(0, [] {});
  // The destructor stops and joins the workers; the test's time limit catches a hang.
}

// The program's thread, with nothing else to do, computes the column it
// waits for as well, racing the worker on it: the counts it is given are
// those of whichever finished, never those of a computation that gave up
// (nor its own buffer's from a column before). The extended kernels give up
// between their points, so the race goes either way.
TEST(CountWorkers, AColumnComputedTwiceGivesTheCountsOfTheOneThatFinished) {
  SelectView(19);
  DerivePixelSizes(CurrentView);
  const ScanGrid grid{CurrentView, 16, 8};
  std::vector<int16_t> reference(static_cast<size_t>(grid.Columns()) * grid.Rows());
  std::atomic<bool> stop{false};
  const ScanRows rows(grid);
  RenderKernel = Kernel::kExtended;
  for (int j = 0; j < grid.Columns(); ++j)
    ASSERT_TRUE(ComputeColumn(grid, rows, j, &reference[j * grid.Rows()], stop));
  for (int round = 0; round < 12; ++round) {
    CountWorkers workers(grid, 2 + round % 3);
    for (int j = 0; j < grid.Columns(); ++j) {
      const int16_t* counts = workers.Column(j, [] {});
      for (int k = 0; k < grid.Rows(); ++k)
        ASSERT_EQ(counts[k], reference[j * grid.Rows() + k]) << "round " << round << " column " << j << " row " << k;
    }
  }
  RenderKernel = Kernel::kAuto;
}

// Dropped at once, again and again: most worker threads start after the
// workers are gone, and must end touching nothing that was given back (the
// workers are on the heap, so that the sanitizers' build sees any touch of
// the freed object).
TEST(CountWorkers, ThreadsThatStartAfterTheEndTouchNothingFreed) {
  SelectView(19);
  DerivePixelSizes(CurrentView);
  for (int round = 0; round < 40; ++round) {
    auto workers = std::make_unique<CountWorkers>(ScanGrid{CurrentView, 1, 1}, 8);
    if (round % 2) workers->Column(0, [] {});
  }
}

}  // namespace

// The column kernels at their edges: columns of 0 to 8 points (two and three
// orbits at a time, with idle ones), bounds around the blocks of steps, a
// bail-out where the test may be deferred (4, 3), one where it may not for
// these points (1) and one that is no double (4.1, taken by the one-orbit
// kernel).
TEST(EscapeColumn, EdgesEqualThePlainIteration) {
  const Extended cy[] = {0, 1.9_x, -0.3_x, 0.7_x, 2.5_x, 0.1_x, -0.05_x, 0.65_x};
  std::atomic<bool> stop{false};
  for (Kernel kernel : RunnableKernels())
  for (Extended cx : {-2.0_x, -0.75_x, 0.3_x})
    for (Extended bailOut : {4.0_x, 3.0_x, 1.0_x, 4.1_x})
      for (int bound : {0, 1, 2, 15, 16, 17, 40, 64, 65, 3072})
        for (int n = 0; n <= 8; ++n) {
          const auto maxIter = static_cast<int16_t>(bound);
          int16_t counts[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
          RenderKernel = kernel;
          ASSERT_TRUE(EscapeColumn(cx, cy, n, bailOut, maxIter, counts, stop));
          for (int k = 0; k < 8; ++k)
            EXPECT_EQ(counts[k], k < n ? EscapeIterations(cx, cy[k], bailOut, maxIter) : -1)
                << KernelName(kernel) << " " << cx << " " << cy[k] << " " << bailOut << " " << maxIter << " n " << n;
        }
  RenderKernel = Kernel::kAuto;
}

// Columns through the boundary of the set, where the counts take every value
// and so end at every step of a block.
TEST(EscapeColumn, CountsAtEveryStepOfABlockEqualThePlainIteration) {
  std::vector<Extended> cy(700);
  for (size_t k = 0; k < cy.size(); ++k) cy[k] = 0.0004_x * Extended(static_cast<int32_t>(k));
  std::atomic<bool> stop{false};
  for (Kernel kernel : RunnableKernels()) {
    RenderKernel = kernel;
    bool residue[16] = {};
    for (Extended cx : {-0.75_x, 0.2501_x, -1.37_x}) {
      std::vector<int16_t> counts(cy.size());
      ASSERT_TRUE(EscapeColumn(cx, cy.data(), static_cast<int>(cy.size()), 4, 600, counts.data(), stop));
      for (size_t k = 0; k < cy.size(); ++k) {
        ASSERT_EQ(counts[k], EscapeIterations(cx, cy[k], 4, 600)) << KernelName(kernel) << " " << cx << " " << cy[k];
        if (counts[k] < 600) residue[counts[k] % 16] = true;
      }
    }
    for (int r = 0; r < 16; ++r) EXPECT_TRUE(residue[r]) << "no escape at step " << r << " of a block";
  }
  RenderKernel = Kernel::kAuto;
}

#ifdef QUARVEL_EXTENDED_X87
// Where a failed test is sure to stay failed: small enough points for the
// bail-out, which lies in [1, 2^32].
TEST(DeferredTestHolds, PointsAndBounds) {
  struct Case {
    Extended cx, cy, bailOut;
    bool holds;
  };
  const Case cases[] = {
      {-1.37_x, 0.007_x, 4, true},  {-2, 0, 4, false},     {-1.9_x, 0.03_x, 4, true},  {-1.9_x, 0.04_x, 4, false},
      {-0.745_x, 0.114_x, 3, true}, {-1.3_x, 0, 3, false},  {0.3_x, 0.1_x, 1, false},   {0, 0, 1, false},   {0.5_x, 0, 2, true},
      {0, 0, 0.5_x, false},        {2, 2, 1e6_x, true},    {0, 0, 1e300_x, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeferredTestHolds(c.cx, c.cy, c.bailOut), c.holds) << c.cx << " " << c.cy << " " << c.bailOut;
}
#endif
