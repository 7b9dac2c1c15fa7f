// fraktal's renderer: the plain one-thread loop against the fast renderer on
// each of its kernels (every row of fraktal/kernels/table.h: the certified
// kernel per instruction set, the x87 kernels alone), with one thread and
// all, per view; the share of counts
// the certified kernel decides in each view; the program's own work per
// pixel, in a whole run and on the program's thread alone; and whole
// headless runs of the program up to its final key wait, per kernel and on
// one thread and all (bench/serial_part.sh works out the serial part).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fraktal/count_workers.h"
#include "fraktal/fraktal.h"
#include "fraktal/kernels/certified.h"
#include "fraktal/scan_colours.h"
#include "fraktal/tests/plain_counts.h"
#include "pc/crt.h"
#include "pc/launch.h"
#include "pc/testing.h"
#include "shared/picture_files.h"

namespace {

const unsigned kCores = UsableCores();
// The kernels, by their place in the table (fraktal/kernels/table.h).
constexpr int kKernelCount = static_cast<int>(std::size(kKernelTable));

ScanGrid FullGrid(int view) {
  SelectView(static_cast<uint8_t>(view));
  DerivePixelSizes(CurrentView);
  return ScanGrid{CurrentView, 1, 1};
}

void BM_PlainLoop(benchmark::State& state) {
  const ScanGrid grid = FullGrid(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(PlainCounts(grid.view, 1).data());
}

// The counts of the renderer with a kernel and a number of computing threads
// (1: the program's thread alone), the program's thread taking the columns
// in order.
void BM_Renderer(benchmark::State& state) {
  const ScanGrid grid = FullGrid(static_cast<int>(state.range(0)));
  const KernelRow& row = kKernelTable[state.range(1)];
  const Kernel kernel = row.kernel;
  const unsigned threads = static_cast<unsigned>(state.range(2));
  if (!KernelRuns(kernel)) {
    state.SkipWithError((std::string(row.name) + ": this processor lacks " + row.needs).c_str());
    return;
  }
  RenderKernel = kernel;
  for (auto _ : state) {
    CountWorkers workers(grid, threads);
    for (int j = 0; j < grid.Columns(); ++j) benchmark::DoNotOptimize(workers.Column(j, [] {}));
  }
  RenderKernel = Kernel::kAuto;
  state.SetLabel(KernelName(kernel));
}

// The share of a view's counts that the certified kernel decides, and the
// share of the plain loop's steps that the undecided points take.
void BM_Decided(benchmark::State& state) {
  const ScanGrid grid = FullGrid(static_cast<int>(state.range(0)));
  const View& v = grid.view;
  // The first certified kernel of the table that this processor runs.
  Kernel kernel = Kernel::kCertifiedGeneric;
  for (const KernelRow& row : kKernelTable)
    if (row.run != nullptr && KernelRuns(row.kernel)) {
      kernel = row.kernel;
      break;
    }
  state.SetLabel(KernelName(kernel));
  const ScanRows rows(grid);
  const std::vector<Extended>& cy = rows.cy;
  for (auto _ : state) {
    std::atomic<long> left{0}, steps{0}, stepsLeft{0};
    std::atomic<int> next{0};
    auto work = [&] {
      std::vector<int16_t> counts(768);
      std::vector<int> undecided(768);
      for (int p; (p = next.fetch_add(1)) < 1024;) {
        const Extended cx = PointX(v, p);
        const int n = CertifiedApplies(v.BailOut, v.MaxIter)
                          ? CertifiedCounts(kernel, cx, rows.certified, v.BailOut, v.MaxIter, counts.data(),
                                            undecided.data())
                          : 768;
        left += n;
        long all = 0, open = 0;
        for (int q = 0; q < 768; ++q) all += EscapeIterations(cx, cy[q], v.BailOut, v.MaxIter) + 1;
        for (int j = 0; j < n && n < 768; ++j) open += EscapeIterations(cx, cy[undecided[j]], v.BailOut, v.MaxIter) + 1;
        steps += all;
        stepsLeft += n < 768 ? open : all;
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < kCores; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    state.counters["decided_%"] = 100.0 * (1 - static_cast<double>(left) / (1024.0 * 768));
    state.counters["undecided_steps_%"] = 100.0 * static_cast<double>(stepsLeft) / static_cast<double>(steps);
    state.counters["steps_per_pixel"] = static_cast<double>(steps) / (1024.0 * 768);
  }
}

int runView = 31;
// View 31's colours and counts, column by column, computed once.
struct ReadyScan {
  std::vector<uint8_t> colours;
  std::vector<int16_t> counts;
};
const ReadyScan& View31Scan() {
  static const ReadyScan scan = [] {
    ReadyScan s{std::vector<uint8_t>(kPixelBlockBytes), std::vector<int16_t>(kPixelBlockBytes)};
    const ScanGrid grid = FullGrid(31);
    ColorDivisor = ComputeColorDivisor(grid.view.MaxIter);
    ScanColours(
        grid, 0,
        [&](int j, const uint8_t* colours, const int16_t* counts) {
          std::copy(colours, colours + kRows, &s.colours[size_t{kRecordSize} * j]);
          std::copy(counts, counts + kRows, &s.counts[size_t{kRecordSize} * j]);
        },
        [] {});
    return s;
  }();
  return scan;
}

// The program's thread alone: view 31's pixels drawn and written with their
// counts ready, as the fast scan draws them (time, poll, pixel, byte); the
// time is that of the columns only, not of the run around them.
int64_t drawNs = 0;
void DrawOnlyMain() {
  const ReadyScan& scan = View31Scan();
  SelectView(31);
  PrepareScreen(7);
  dos::Assign(PictureFile, kPictureFileName);
  dos::Rewrite(PictureFile, 1);
  dos::BlockWrite(PictureFile, ThePalette.data(), static_cast<uint16_t>(ThePalette.size()));
  const auto start = std::chrono::steady_clock::now();
  for (int p = 0; p < kColumns; ++p)
    DrawColumn(p, &scan.colours[size_t{kRecordSize} * p], &scan.counts[size_t{kRecordSize} * p], kRows, 1, true);
  drawNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  dos::Close(PictureFile);
  crt::ReadKey();
  SetVideoMode(0x03);
}

// A run without the picture: the screen prepared, no scan, the final key
// wait. What every whole run spends besides its scan, in this process
// (RunWith also hands the screen back), the part of the serial part that
// no thread count changes.
void NoPictureMain() {
  SelectView(31);
  PrepareScreen(7);
  crt::ReadKey();
  SetVideoMode(0x03);
}

void ViewMain() {
  SelectView(static_cast<uint8_t>(runView));
  PrepareScreen(7);
  RenderPicture();
  crt::ReadKey();
  SetVideoMode(0x03);
}

// A view far outside the set: every count is 0, so a run is the program's
// own work (poll, pixel, file byte per pixel) and its start and end.
void OutsideMain() {
  SetView(10, 10, 1, 0.75f, 4, 512);
  PrepareScreen(7);
  RenderPicture();
  crt::ReadKey();
  SetVideoMode(0x03);
}

// A whole headless run: mode 38h, palette, every pixel polled, drawn and
// written to c:\X, the tones, up to the final key wait (which ends the run
// since no key is scripted).
void WholeRun(benchmark::State& state, bool plain, Kernel kernel, void (*body)(), unsigned threads = 0) {
  if (!KernelRuns(kernel)) {
    state.SkipWithError((std::string(KernelName(kernel)) + ": this processor lacks " + RowOf(kernel).needs).c_str());
    return;
  }
  pc::testing::TempDir dir;
  auto host = pc::MakeHeadlessHost();
  for (auto _ : state) {
    PlainLoop = plain;
    RenderKernel = kernel;
    RenderThreads = threads;
    const int code = rt::RunWith({"fraktal", true, body}, pc::testing::Headless(dir.path()), *host).code;
    if (code != pc::kExitKeysUsedUp || std::filesystem::file_size(dir / "X") != 787200)
      state.SkipWithError("run went wrong");
  }
  PlainLoop = false;
  RenderKernel = Kernel::kAuto;
  RenderThreads = 0;
  state.SetLabel(plain ? "plain" : KernelName(kernel));
}
void BM_WholeRunPlainLoop(benchmark::State& state) {
  runView = static_cast<int>(state.range(0));
  WholeRun(state, true, Kernel::kAuto, &ViewMain);
}
void BM_WholeRun(benchmark::State& state) {
  runView = static_cast<int>(state.range(0));
  WholeRun(state, false, kKernelTable[state.range(1)].kernel, &ViewMain);
}
// The default kernel on a number of threads, the program's own included.
void BM_WholeRunOnThreads(benchmark::State& state) {
  runView = static_cast<int>(state.range(0));
  WholeRun(state, false, Kernel::kAuto, &ViewMain, static_cast<unsigned>(state.range(1)));
  state.counters["threads"] = static_cast<double>(state.range(1));
}
void BM_RunWithoutPicture(benchmark::State& state) {
  pc::testing::TempDir dir;
  auto host = pc::MakeHeadlessHost();
  for (auto _ : state)
    if (rt::RunWith({"fraktal", true, &NoPictureMain}, pc::testing::Headless(dir.path()), *host).code !=
        pc::kExitKeysUsedUp)
      state.SkipWithError("run went wrong");
}
void BM_ProgramThreadPerPixel(benchmark::State& state) {
  View31Scan();
  pc::testing::TempDir dir;
  auto host = pc::MakeHeadlessHost();
  for (auto _ : state) {
    const int code = rt::RunWith({"fraktal", true, &DrawOnlyMain}, pc::testing::Headless(dir.path()), *host).code;
    if (code != pc::kExitKeysUsedUp || std::filesystem::file_size(dir / "X") != kPictureFileBytes)
      state.SkipWithError("run went wrong");
    state.SetIterationTime(static_cast<double>(drawNs) * 1e-9);
  }
  state.counters["ns_per_pixel"] =
      benchmark::Counter(kPixelBlockBytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_ProgramWorkPerPixel(benchmark::State& state) {
  WholeRun(state, false, Kernel::kAuto, &OutsideMain);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(1024.0 * 768, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ViewsKernelsThreads(benchmark::internal::Benchmark* b) {
  for (int v : {31, 19, 3, 0})
    for (int k = 0; k < kKernelCount; ++k)
      for (unsigned t : {1u, kCores}) b->Args({v, k, static_cast<long>(t)});
}
void ViewsKernels(benchmark::internal::Benchmark* b) {
  for (int v : {31, 0})
    for (int k = 0; k < kKernelCount; ++k) b->Args({v, k});
}

BENCHMARK(BM_PlainLoop)->Arg(31)->Arg(19)->Arg(3)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Renderer)->Apply(ViewsKernelsThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decided)->DenseRange(0, 31)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunWithoutPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramThreadPerPixel)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ProgramWorkPerPixel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRunPlainLoop)->Arg(31)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRunOnThreads)->Args({31, 1})->Args({31, kCores})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRun)->Apply(ViewsKernels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
