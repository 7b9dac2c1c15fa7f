// Every count of every view at full resolution, on every kernel this
// processor runs (the rows of fraktal/kernels/table.h), equals the plain
// extended loop's; and the run takes every kernel the processor has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "fraktal/count_workers.h"
#include "fraktal/fraktal.h"
#include "fraktal/kernels/dispatch.h"
#include "fraktal/tests/cpu_flags.h"
#include "fraktal/tests/plain_counts.h"

// A row in the tests' names and messages: its kernel's name.
void PrintTo(const KernelRow& row, std::ostream* out) { *out << row.name; }

namespace {

// The kernels the run compares: every row of the table this processor runs.
std::vector<const KernelRow*> SamenessKernels() {
  std::vector<const KernelRow*> kernels;
  for (const KernelRow& row : kKernelTable)
    if (KernelRuns(row.kernel)) kernels.push_back(&row);
  return kernels;
}

// The number of counts of a view, on a kernel, that differ from the plain loop's.
long Mismatches(const KernelRow& row, const std::vector<int16_t>& plain) {
  RenderKernel = row.kernel;
  CountWorkers workers(ScanGrid{CurrentView, 1, 1}, 0);
  long mismatches = 0;
  for (int p = 0; p < 1024; ++p) {
    const int16_t* counts = workers.Column(p, [] {});
    for (int q = 0; q < 768; ++q)
      if (counts[q] != plain[static_cast<size_t>(p) * 768 + q] && ++mismatches <= 3)
        ADD_FAILURE() << row.name << " pixel " << p << "," << q << ": " << counts[q]
                      << " != " << plain[static_cast<size_t>(p) * 768 + q];
  }
  RenderKernel = Kernel::kAuto;
  return mismatches;
}

class EveryView : public testing::TestWithParam<int> {};

TEST_P(EveryView, EveryKernelGivesThePlainLoopsCounts) {
  SelectView(static_cast<uint8_t>(GetParam()));
  DerivePixelSizes(CurrentView);
  const std::vector<int16_t> plain = PlainCounts(CurrentView, UsableCores());
  const std::vector<const KernelRow*> kernels = SamenessKernels();
  std::string compared, left;
  for (const KernelRow* row : kernels) {
    EXPECT_EQ(Mismatches(*row, plain), 0) << row->name;
    compared += std::string(compared.empty() ? "" : ", ") + row->name;
  }
  for (const KernelRow& row : kKernelTable)
    if (std::find(kernels.begin(), kernels.end(), &row) == kernels.end())
      left += std::string(left.empty() ? "" : ", ") + row.name + " (needs " + row.needs + ")";
  std::printf("compared: %s; not on this processor: %s\n", compared.c_str(), left.empty() ? "none" : left.c_str());
}

INSTANTIATE_TEST_SUITE_P(Views, EveryView, testing::Range(0, 32),
                         [](const testing::TestParamInfo<int>& view) { return "View" + std::to_string(view.param); });

// The run above compares each kernel of the table whose needs the processor
// has, as /proc/cpuinfo lists its flags; one it lacks is skipped here, by
// name, rather than left out unsaid.
class SamenessRun : public testing::TestWithParam<KernelRow> {};

TEST_P(SamenessRun, TakesTheKernelWhereTheProcessorHasIt) {
  const KernelRow& row = GetParam();
  const std::string lacks = Lacks(row.needs);
  const bool has = lacks.empty();
  const std::vector<const KernelRow*> kernels = SamenessKernels();
  const bool taken = std::any_of(kernels.begin(), kernels.end(),
                                 [&](const KernelRow* k) { return k->kernel == row.kernel; });
  if (!has && !taken) GTEST_SKIP() << row.name << ": this processor lacks " << lacks << "; not compared here";
  EXPECT_EQ(taken, has) << row.name << " needs " << (row.needs[0] ? row.needs : "nothing")
                        << (has ? ", which the processor has, but the sameness run leaves it out"
                                : ", and the processor lacks " + lacks + ", but the sameness run takes it");
}

INSTANTIATE_TEST_SUITE_P(Kernels, SamenessRun, testing::ValuesIn(kKernelTable),
                         [](const testing::TestParamInfo<KernelRow>& row) {
                           std::string name = row.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
