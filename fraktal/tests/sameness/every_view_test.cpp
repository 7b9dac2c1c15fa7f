// Every count of every view at full resolution, on every kernel this
// processor runs, equals the plain extended loop's.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fraktal/count_workers.h"
#include "fraktal/fraktal.h"
#include "fraktal/kernels/certified.h"

namespace {

// Runs work on every core at once, this thread's included.
template <typename Work>
void OnEveryCore(Work& work) {
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < UsableCores(); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

// The plain loop's counts of a view, column by column, on every core.
std::vector<int16_t> PlainCounts(const View& v) {
  std::vector<int16_t> counts(1024 * 768);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int p; (p = next.fetch_add(1)) < 1024;)
      for (int q = 0; q < 768; ++q)
        counts[static_cast<size_t>(p) * 768 + q] = EscapeIterations(PointX(v, p), PointY(v, q), v.BailOut, v.MaxIter);
  };
  OnEveryCore(work);
  return counts;
}

class EveryView : public testing::TestWithParam<int> {};

TEST_P(EveryView, EveryKernelGivesThePlainLoopsCounts) {
  SelectView(static_cast<uint8_t>(GetParam()));
  DerivePixelSizes(CurrentView);
  const std::vector<int16_t> plain = PlainCounts(CurrentView);
  for (Kernel kernel : {Kernel::kCertifiedAvx512, Kernel::kCertifiedAvx2, Kernel::kCertifiedGeneric,
                        Kernel::kExtended}) {
    if (!KernelRuns(kernel)) continue;
    RenderKernel = kernel;
    CountWorkers workers(ScanGrid{CurrentView, 1, 1}, 0);
    long mismatches = 0;
    for (int p = 0; p < 1024; ++p) {
      const int16_t* counts = workers.Column(p, [] {});
      for (int q = 0; q < 768; ++q)
        if (counts[q] != plain[static_cast<size_t>(p) * 768 + q] && ++mismatches <= 3)
          ADD_FAILURE() << KernelName(kernel) << " pixel " << p << "," << q << ": " << counts[q]
                        << " != " << plain[static_cast<size_t>(p) * 768 + q];
    }
    EXPECT_EQ(mismatches, 0) << KernelName(kernel);
  }
  RenderKernel = Kernel::kAuto;

  // AVX-512's lane layout (eight lanes, two vectors) in generic code, on any
  // processor: every count it decides, in every fourth column (a different
  // quarter from view to view; the layout is slow in plain code).
  if (!CertifiedApplies(CurrentView.BailOut, CurrentView.MaxIter)) return;
  const int first = GetParam() % 4;
  const ScanRows rows(ScanGrid{CurrentView, 1, 1});
  std::atomic<int> next{0};
  std::atomic<long> mismatches{0};
  auto work = [&] {
    std::vector<int16_t> counts(768);
    std::vector<int> undecided(768);
    std::vector<bool> open(768);
    for (int p; (p = first + 4 * next.fetch_add(1)) < 1024;) {
      const int left = CertifiedCounts(Kernel::kCertifiedGenericWide, PointX(CurrentView, p), rows.certified,
                                       CurrentView.BailOut, CurrentView.MaxIter, counts.data(), undecided.data());
      open.assign(768, false);
      for (int j = 0; j < left; ++j) open[static_cast<size_t>(undecided[j])] = true;
      for (int q = 0; q < 768; ++q)
        if (!open[static_cast<size_t>(q)] && counts[q] != plain[static_cast<size_t>(p) * 768 + q]) ++mismatches;
    }
  };
  OnEveryCore(work);
  EXPECT_EQ(mismatches.load(), 0) << "the wide lane layout";
}

INSTANTIATE_TEST_SUITE_P(Views, EveryView, testing::Range(0, 32),
                         [](const testing::TestParamInfo<int>& view) { return "View" + std::to_string(view.param); });

}  // namespace
