// fraktal's renderer: the plain one-thread loop against the worker threads,
// per view, and whole headless runs of the program up to its final key wait.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fraktal/count_workers.h"
#include "fraktal/fraktal.h"
#include "pc/crt.h"
#include "pc/runtime.h"
#include "pc/testing.h"

namespace {

const unsigned kCores = UsableCores();

ScanGrid FullGrid(int view) {
  SelectView(static_cast<uint8_t>(view));
  CurrentView.DeltaX = CurrentView.Width / 1024;
  CurrentView.DeltaY = CurrentView.Height / 768;
  return ScanGrid{CurrentView, 1, 1};
}

// Every count of the picture with the plain iteration, column by column.
std::vector<int16_t> PlainCounts(const View& v, unsigned threads) {
  std::vector<int16_t> counts(1024 * 768);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int p; (p = next.fetch_add(1)) < 1024;) {
      const long double cx = static_cast<long double>(p) * v.DeltaX + v.XLeft;
      for (int q = 0; q < 768; ++q)
        counts[p * 768 + q] =
            EscapeIterations(cx, v.YTop - static_cast<long double>(q) * v.DeltaY, v.BailOut, v.MaxIter);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return counts;
}

void BM_PlainLoop(benchmark::State& state) {
  const ScanGrid grid = FullGrid(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(PlainCounts(grid.view, 1).data());
}

// The renderer with the given number of computing threads (1: the program's
// thread alone), the program's thread taking the columns in order.
void BM_Renderer(benchmark::State& state) {
  const ScanGrid grid = FullGrid(static_cast<int>(state.range(0)));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  for (auto _ : state) {
    CountWorkers workers(grid, threads);
    for (int j = 0; j < grid.Columns(); ++j) benchmark::DoNotOptimize(workers.Column(j, [] {}));
  }
}

int runView = 31;
void ViewMain() {
  SelectView(static_cast<uint8_t>(runView));
  PrepareScreen(7);
  RenderPicture();
  crt::ReadKey();
  SetVideoMode(0x03);
}

// A whole headless run: mode 38h, palette, every pixel polled, drawn and
// written to c:\X, the tones, up to the final key wait (which ends the run
// since no key is scripted).
void WholeRun(benchmark::State& state, bool plain) {
  runView = static_cast<int>(state.range(0));
  pc::testing::TempDir dir;
  auto host = pc::MakeHeadlessHost();
  for (auto _ : state) {
    ThePalette.fill(0);
    PlainLoop = plain;
    const int code = rt::RunWith({"fraktal", true, &ViewMain}, pc::testing::Headless(dir.path()), *host).code;
    if (code != pc::kExitKeysUsedUp || std::filesystem::file_size(dir / "X") != 787200) state.SkipWithError("run went wrong");
  }
  PlainLoop = false;
}
void BM_WholeRunPlainLoop(benchmark::State& state) { WholeRun(state, true); }
void BM_WholeRun(benchmark::State& state) { WholeRun(state, false); }

// Every view of the table at full resolution: the renderer's counts equal the
// plain iteration's (computed on every core to keep it short).
void BM_SameCountsEveryView(benchmark::State& state) {
  for (auto _ : state) {
    long mismatches = 0;
    for (int n = 0; n <= 31; ++n) {
      const ScanGrid grid = FullGrid(n);
      const std::vector<int16_t> plain = PlainCounts(grid.view, kCores);
      CountWorkers workers(grid, 0);
      for (int j = 0; j < grid.Columns(); ++j) {
        const int16_t* counts = workers.Column(j, [] {});
        for (int k = 0; k < 768; ++k) mismatches += counts[k] != plain[j * 768 + k];
      }
    }
    state.counters["mismatches"] = static_cast<double>(mismatches);
    if (mismatches != 0) state.SkipWithError("the renderer's counts differ from the plain loop's");
  }
}

void Views(benchmark::internal::Benchmark* b) {
  for (int v : {31, 19, 3, 0}) b->Arg(v);
}
void ViewsThreads(benchmark::internal::Benchmark* b) {
  for (int v : {31, 19, 3, 0})
    for (unsigned t : {1u, kCores}) b->Args({v, static_cast<long>(t)});
}

BENCHMARK(BM_PlainLoop)->Apply(Views)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Renderer)->Apply(ViewsThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRunPlainLoop)->Arg(31)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeRun)->Arg(31)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SameCountsEveryView)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
