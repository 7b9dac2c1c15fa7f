// Drawing a full mode-38h picture pixel by pixel, headless and in a window:
// showing the picture as it grows must not slow the drawing down.
// The window cases need a display (run under xvfb-run where there is none).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <string>

#include "pc/host.h"
#include "pc/machine.h"
#include "pc/window_module.h"

namespace {

// The frames the window module has shown since it was loaded, from its own
// counter (the module the runs load: the same file, so the same copy).
uint64_t WindowFramesShown() {
  static const QuarvelWindowFrames frames = []() -> QuarvelWindowFrames {
#ifdef QUARVEL_WINDOW_MODULE_PATH
    void* module = dlopen(QUARVEL_WINDOW_MODULE_PATH, RTLD_NOW);
    return module ? reinterpret_cast<QuarvelWindowFrames>(dlsym(module, "quarvel_window_frames")) : nullptr;
#else
    return nullptr;  // a build without the window module
#endif
  }();
  return frames ? frames() : 0;
}

// Column by column, as the programs draw; the colours move with each round so
// that every round really changes the picture.
void DrawPicture(pc::Machine& m, int round) {
  for (int x = 0; x < 1024; ++x)
    for (int y = 0; y < 768; ++y) m.video().PutPixel(x, y, static_cast<uint8_t>(x + y + round));
}

std::unique_ptr<pc::Machine> MakeMachine(pc::Host& host) {
  auto m = std::make_unique<pc::Machine>(pc::Config{}, host, "window_bench", std::vector<std::string>{});
  m->video().SetMode(pc::kMode38h);
  return m;
}

std::unique_ptr<pc::Host> OpenWindow(benchmark::State& state) {
  std::string error;
  auto host = pc::MakeWindowHost("window_bench", pc::Config{}, error);
  if (!host) state.SkipWithError(("no window: " + error).c_str());
  return host;
}

void BM_DrawPictureHeadless(benchmark::State& state) {
  auto host = pc::MakeHeadlessHost();
  auto m = MakeMachine(*host);
  int round = 0;
  for (auto _ : state) DrawPicture(*m, round++);
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_DrawPictureHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawPictureWindow(benchmark::State& state) {
  auto host = OpenWindow(state);
  if (!host) return;
  auto m = MakeMachine(*host);
  const uint64_t frames = WindowFramesShown();
  int round = 0;
  for (auto _ : state) DrawPicture(*m, round++);
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
  state.counters["frames"] = static_cast<double>(WindowFramesShown() - frames);
}
BENCHMARK(BM_DrawPictureWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drawing at a computing program's pace (a few microseconds a pixel, the
// whole picture in a few seconds): the frame rate the window reaches meanwhile.
void BM_FrameRateWhileComputing(benchmark::State& state) {
  auto host = OpenWindow(state);
  if (!host) return;
  auto m = MakeMachine(*host);
  double frames = 0, seconds = 0;
  for (auto _ : state) {
    const uint64_t before = WindowFramesShown();
    const auto start = std::chrono::steady_clock::now();
    for (int x = 0; x < 1024; ++x) {
      for (int y = 0; y < 768; ++y) {
        double zr = 0, zi = 0;
        const double cr = -2.0 + x * (3.0 / 1024), ci = -1.2 + y * (2.4 / 768);
        int n = 0;
        for (; n < 64 && zr * zr + zi * zi < 4; ++n) {
          const double t = zr * zr - zi * zi + cr;
          zi = 2 * zr * zi + ci;
          zr = t;
        }
        for (int spin = 0; spin < 200; ++spin) benchmark::DoNotOptimize(zr += 0.0);
        m->video().PutPixel(x, y, static_cast<uint8_t>(n * 4));
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += static_cast<double>(WindowFramesShown() - before);
  }
  state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
}
BENCHMARK(BM_FrameRateWhileComputing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
