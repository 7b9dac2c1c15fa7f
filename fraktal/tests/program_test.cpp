#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fraktal/fraktal.h"
#include "fraktal/kernels/table.h"
#include "fraktal/test_hook.h"
#include "pc/testing.h"
#include "shared/picture_files.h"

namespace {

using pc::testing::ReadFile;
using pc::testing::RunOnPc;
using pc::testing::TempDir;

// The test hook's choice of the plain loop (FRAKTAL_KERNEL=plain) for one
// run: not the program's state, so the run keeps it, and it is put back after.
void ChoosePlainLoop(bool plain) { PlainLoop = plain; }

struct Outcome {
  int code;
  std::string file;  // the picture file, empty when missing
  bool fileExists;
  pc::Screen screen;
};

Outcome RunFraktal(const std::string& keys, bool plain = false, pc::testing::Settings settings = {}) {
  TempDir dir;
  settings.keys = keys;
  if (settings.driveC.empty()) settings.driveC = dir.path();
  settings.name = "fraktal";
  settings.needsFpu = true;
  ChoosePlainLoop(plain);
  Outcome r;
  pc::testing::RunResult run = RunOnPc(ProgramMain, settings);
  r.code = run.code;
  const std::string x = settings.driveC + "/X";
  r.fileExists = pc::testing::Exists(x) && std::filesystem::is_regular_file(x);
  r.file = r.fileExists ? ReadFile(x) : std::string();
  r.screen = std::move(run.screen);
  ChoosePlainLoop(false);
  return r;
}

// Pixel (p, q) of the picture on a mode-38h screen.
uint8_t Pixel(const pc::Screen& s, int p, int q) { return s.pixels[static_cast<size_t>(q) * s.width + p]; }

TEST(Fraktal, CompleteRunWritesThePictureFileAndReturnsToText) {
  const Outcome fast = RunFraktal("x");
  EXPECT_EQ(fast.code, 0);
  EXPECT_EQ(fast.screen.mode, pc::kModeText);
  ASSERT_EQ(fast.file.size(), kPictureFileBytes);
  // Palette block: scheme 7 (which sets all 256 entries).
  BuildPalette(7);
  EXPECT_EQ(fast.file.substr(0, kPaletteBytes), std::string(ThePalette.begin(), ThePalette.end()));
  // View 31 spans the set's edge: the corner (0, 0) lies inside, and the
  // picture uses most of the colours.
  EXPECT_EQ(static_cast<uint8_t>(fast.file[PictureOffset(0, 0)]), 255);
  bool used[256] = {};
  for (size_t i = kPaletteBytes; i < fast.file.size(); ++i) used[static_cast<uint8_t>(fast.file[i])] = true;
  EXPECT_GT(std::count(std::begin(used), std::end(used), true), 200);

  // The plain loop gives the same file byte for byte.
  const Outcome plain = RunFraktal("x", true);
  EXPECT_EQ(plain.code, 0);
  EXPECT_TRUE(plain.file == fast.file);
}

// The delivered picture file, byte for byte, whichever kernel computes it.
TEST(Fraktal, PictureFileIsTheSameOnEveryKernel) {
  std::vector<const char*> kernels = {"plain", "auto"};
  for (const KernelRow& row : kKernelTable) kernels.push_back(row.name);
  for (const char* kernel : kernels) {
    std::string error;
    const bool runs = SelectKernel(kernel, error);
    ChoosePlainLoop(false);  // only the name was tried here: the built program takes it below
    if (!runs) {
      std::printf("not run here: %s\n", error.c_str());
      continue;
    }
    TempDir dir;
    const auto run = pc::testing::RunProgram(QUARVEL_BIN_DIR, "fraktal", dir.path(),
                                             {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"}, {"FRAKTAL_KERNEL", kernel}});
    EXPECT_EQ(run.code, 0) << kernel;
    const std::string sum = "sha256sum " + dir / "X" + " > " + dir / "sum";
    ASSERT_EQ(std::system(sum.c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "sum").substr(0, 64), "7748bfbd4911aef617cd87751608ce7852640b64f61c13a6de523fcc6df294fd")
        << kernel;
  }
  TempDir dir;
  const auto bad = pc::testing::RunProgram(QUARVEL_BIN_DIR, "fraktal", dir.path(),
                                           {{"PC_DISPLAY", "headless"}, {"FRAKTAL_KERNEL", "sse9"}});
  EXPECT_EQ(bad.code, 4);
  EXPECT_FALSE(pc::testing::Exists(dir / "X"));
}

TEST(Fraktal, ScreenShowsWhatTheFileHolds) {
  const Outcome r = RunFraktal("");  // no key for the final wait: the run stops there
  EXPECT_EQ(r.code, 3);
  ASSERT_EQ(r.screen.mode, pc::kMode38h);
  ASSERT_EQ(r.file.size(), kPictureFileBytes);
  for (int p = 0; p < kColumns; ++p)
    for (int q = 0; q < kRows; ++q)
      ASSERT_EQ(Pixel(r.screen, p, q), static_cast<uint8_t>(r.file[PictureOffset(p, q)])) << p << "," << q;
  EXPECT_EQ(r.screen.dac[255], (pc::Rgb6{0, 0, 31}));
  EXPECT_EQ(r.screen.dac[0], (pc::Rgb6{15, 15, 15}));
}

TEST(Fraktal, EscDuringTheComputationLeavesTheFilePrefix) {
  const Outcome full = RunFraktal("x");
  ASSERT_EQ(full.file.size(), kPictureFileBytes);
  // Poll N belongs to pixel N - 1 in scan order; ESC there ends the run before
  // that pixel is drawn or written.
  for (bool plain : {false, true}) {
    for (long poll : {1L, 2L, 769L, 5000L, 786432L}) {
      const Outcome r = RunFraktal("[poll " + std::to_string(poll) + "]<esc>", plain);
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.screen.mode, pc::kMode38h);
      const size_t done = static_cast<size_t>(poll - 1);
      ASSERT_EQ(r.file.size(), kPaletteBytes + done) << poll;
      EXPECT_TRUE(r.file == full.file.substr(0, r.file.size())) << poll;
      const int p = static_cast<int>(done / kRows), q = static_cast<int>(done % kRows);
      EXPECT_EQ(Pixel(r.screen, p, q), 0) << "the pixel of the ESC stays undrawn";
      if (done > 0) {
        const int lp = static_cast<int>((done - 1) / kRows), lq = static_cast<int>((done - 1) % kRows);
        EXPECT_EQ(Pixel(r.screen, lp, lq), static_cast<uint8_t>(full.file[PictureOffset(lp, lq)]));
      }
    }
  }
}

TEST(Fraktal, OtherKeysDuringTheComputationAreThrownAway) {
  const Outcome full = RunFraktal("x");
  // 'a' and the two codes of F1 are read by polls; none of them ends the final wait.
  const Outcome r = RunFraktal("[poll 10]a[poll 300000]<f1>");
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(r.file == full.file);
  const Outcome esc = RunFraktal("[poll 10]a<esc>");  // ESC as the final key ends like any key
  EXPECT_EQ(esc.code, 0);
  EXPECT_EQ(esc.screen.mode, pc::kModeText);
}

TEST(Fraktal, CtrlBreakDuringTheComputation) {
  const Outcome r = RunFraktal("[poll 1000]<break>");
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.screen.mode, pc::kMode38h);
  EXPECT_EQ(r.file.size(), kPaletteBytes + 999);
}

TEST(Fraktal, WithoutCoProcessorNothingHappens) {
  const Outcome r = RunFraktal("x", false, {.fpu = false});
  EXPECT_EQ(r.code, 255);
  EXPECT_FALSE(r.fileExists);
  EXPECT_EQ(r.screen.mode, pc::kModeText);
  EXPECT_EQ(pc::testing::TextRow(r.screen, 0).substr(0, 29), "Numeric co-processor required");
}

TEST(Fraktal, PictureFileThatCannotBeCreatedChangesNothingOnScreen) {
  TempDir dir;
  std::filesystem::create_directory(dir / "X");  // the name is taken by a folder
  const Outcome r = RunFraktal("", false, {.driveC = dir.path()});
  EXPECT_EQ(r.code, 3);
  EXPECT_FALSE(r.fileExists);
  EXPECT_EQ(r.screen.mode, pc::kMode38h);
  EXPECT_EQ(pc::testing::TextRow(r.screen, 0), std::string(80, ' '));
  const Outcome good = RunFraktal("");
  EXPECT_TRUE(r.screen.pixels == good.screen.pixels);
}

// The coarse scan draws only the sampled pixels and writes no file.
void CoarseMain() {
  ColumnStep = 2;
  RowStep = 3;
  SelectView(31);
  PrepareScreen(7);
  RenderPicture();
}

TEST(Fraktal, CoarseScanDrawsTheSampledPixelsOnly) {
  const Outcome full = RunFraktal("");
  for (bool plain : {false, true}) {
    TempDir dir;
    ChoosePlainLoop(plain);
    const pc::testing::RunResult r = RunOnPc(CoarseMain, {.driveC = dir.path(), .name = "fraktal", .needsFpu = true});
    EXPECT_EQ(r.code, 0);
    ChoosePlainLoop(false);
    EXPECT_FALSE(pc::testing::Exists(dir / "X"));
    const pc::Screen& s = r.screen;
    for (int p = 0; p < kColumns; ++p)
      for (int q = 0; q < kRows; ++q) {
        const uint8_t expected = (p % 2 == 0 && q % 3 == 0) ? Pixel(full.screen, p, q) : 0;
        ASSERT_EQ(Pixel(s, p, q), expected) << p << "," << q << " plain " << plain;
      }
  }
}

}  // namespace
