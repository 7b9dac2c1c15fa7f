// Speed of loading and drawing a full picture, and of the long palette
// commands, on a headless machine (virtual time: the work itself).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "palshow/palshow.h"
#include "pc/config.h"
#include "pc/launch.h"
#include "shared/picture_files.h"
#include "shared/video_bios.h"

namespace {

// Runs body as the program on a fresh headless machine.
void RunBody(const std::function<void()>& body) {
  pc::Config config;
  config.display = pc::Display::Headless;
  config.driveC = std::filesystem::temp_directory_path().string();
  auto host = pc::MakeHeadlessHost();
  rt::RunWith({"palshow", false, body}, config, *host);
}

std::string PictureFile() {
  static std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "palshow_bench.pic").string();
    std::vector<char> bytes(kPictureFileBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i < 768 ? i % 64 : i * 7);
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }();
  return path;
}

void BM_LoadPicture(benchmark::State& state) {
  for (auto _ : state)
    RunBody([] {
      PicName = PictureFile();
      LoadPicture();
    });
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_LoadPicture)->Unit(benchmark::kMillisecond);

void BM_Confuse(benchmark::State& state) {
  for (auto _ : state)
    RunBody([] {
      SetVideoMode(0x38);
      Confuse();
    });
  state.SetItemsProcessed(state.iterations() * 768);
}
BENCHMARK(BM_Confuse)->Unit(benchmark::kMillisecond);

}  // namespace
