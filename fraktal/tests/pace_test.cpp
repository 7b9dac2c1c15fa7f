// fraktal at the pace of each processor: the same outputs, the modelled time
// on the clock, and the keys that end a run acting at once.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fraktal/escape_cost.h"
#include "fraktal/fraktal.h"
#include "pc/testing.h"
#include "shared/picture_files.h"

namespace {

using pc::Speed;
using pc::testing::ReadFile;
using pc::testing::RunOnPc;
using pc::testing::TempDir;

struct Pace {
  Speed speed;
  const char* name;
  uint64_t stepCycles;  // one step of the iteration that goes on (docs/speed.md)
};
constexpr Pace kPaces[] = {
    {Speed::Max, "max", 0}, {Speed::I386, "386", 1156}, {Speed::I486, "486", 238}, {Speed::Pentium, "pentium", 92}};

// The loop's three routines, as docs/speed.md tabulates them: a step that
// goes on, the step that stops, the rest of a pixel.
TEST(FraktalPace, TheLoopsRoutinesTakeTheDocumentedClocks) {
  const struct {
    Speed speed;
    uint64_t step, escape, pixel;
  } rows[] = {{Speed::I386, 1156, 597, 1280}, {Speed::I486, 238, 113, 384}, {Speed::Pentium, 92, 45, 162}};
  for (const auto& row : rows) {
    const escape_cost::Cycles c = escape_cost::For(row.speed, 64);
    EXPECT_EQ(c.step, row.step);
    EXPECT_EQ(c.escape, row.escape);
    EXPECT_EQ(c.pixel, row.pixel);
  }
}

TEST(FraktalPace, EveryOutputIsTheSameAtEveryPace) {
  struct Outputs {
    int code;
    std::string file, wav;
    pc::testing::ParsedTrace trace;
    pc::Screen screen;
  };
  std::optional<Outputs> atMax;
  for (const Pace& pace : kPaces) {
    TempDir drive, out;
    pc::testing::RunResult r = RunOnPc(ProgramMain, {.keys = "x",
                                                     .driveC = drive.path(),
                                                     .name = "fraktal",
                                                     .needsFpu = true,
                                                     .speed = pace.speed,
                                                     .wavPath = out / "sound.wav"});
    Outputs o{r.code, ReadFile(drive / "X"), ReadFile(out / "sound.wav"), std::move(r.trace), std::move(r.screen)};
    EXPECT_EQ(o.code, 0) << pace.name;
    ASSERT_EQ(o.file.size(), kPictureFileBytes) << pace.name;
    if (!atMax) {
      atMax = std::move(o);
      continue;
    }
    EXPECT_TRUE(o.file == atMax->file) << pace.name;
    EXPECT_TRUE(o.wav == atMax->wav) << pace.name;
    EXPECT_EQ(o.trace.lines, atMax->trace.lines) << pace.name;
    EXPECT_EQ(o.trace.pixels, atMax->trace.pixels) << pace.name;
    EXPECT_EQ(o.screen.mode, atMax->screen.mode) << pace.name;
    EXPECT_TRUE(o.screen.text == atMax->screen.text) << pace.name;
  }
}

// In a window the pace may change while the picture grows (Ctrl+F11, Ctrl+F12;
// at 1.3 s the picture is far from done at these paces): the file, the trace
// and the screen are those of a run at max.
TEST(FraktalPace, AChangeOfPaceWhileThePictureGrowsChangesNoOutput) {
  struct Outputs {
    int code;
    std::string file;
    pc::testing::ParsedTrace trace;
    pc::Screen screen;
  };
  auto run = [](pc::Host* host, Speed speed) {
    TempDir drive;
    pc::testing::RunResult r = RunOnPc(ProgramMain, {.keys = "x",
                                                     .driveC = drive.path(),
                                                     .name = "fraktal",
                                                     .needsFpu = true,
                                                     .host = host,
                                                     .speed = speed});
    return Outputs{r.code, ReadFile(drive / "X"), std::move(r.trace), std::move(r.screen)};
  };
  const Outputs atMax = run(nullptr, Speed::Max);
  pc::testing::FakeHost window;
  window.paces = {{50, Speed::I386}, {400, Speed::Pentium}, {900, Speed::Max}, {900, Speed::I486},
                  {1300, Speed::Max}};
  const Outputs changed = run(&window, Speed::Pentium);
  EXPECT_EQ(window.pacesSaid, (std::vector<Speed>{Speed::Pentium, Speed::I386, Speed::Pentium, Speed::Max,
                                                  Speed::I486, Speed::Max}));
  // From the last change on the rest of the picture takes no time: then the two tones of 1.2 s.
  EXPECT_LT(window.now, 1300u + 2400 + 100) << "fraktal's pixels kept the time of an earlier pace";
  EXPECT_EQ(changed.code, 0);
  ASSERT_EQ(changed.file.size(), kPictureFileBytes);
  EXPECT_TRUE(changed.file == atMax.file);
  EXPECT_EQ(changed.trace.lines, atMax.trace.lines);
  EXPECT_EQ(changed.trace.pixels, atMax.trace.pixels);
  EXPECT_TRUE(changed.screen.text == atMax.screen.text);
}

// A small picture: every 16th column and row of view 31, no file.
void SmallView() {
  ColumnStep = 16;
  RowStep = 16;
  SelectView(31);
  PrepareScreen(7);
  RenderPicture();
}

TEST(FraktalPace, TheVirtualClockMovesOnByTheModelledTime) {
  uint64_t modelledMs[4] = {};  // by Speed
  for (const Pace& pace : kPaces) {
    EXPECT_EQ(pc::Cycles(pace.speed, escape_cost::kStep), pace.stepCycles) << pace.name;
    // What the model gives: per pixel its count's steps and the rest of its
    // loop, the poll, the BIOS's pixel, and a bank switch where the bank changes.
    SelectView(31);
    DerivePixelSizes();
    const escape_cost::Cycles cost = escape_cost::For(pace.speed, CurrentView.MaxIter);
    namespace r = pc::routines;
    const uint64_t perPixel = pc::Cycles(pace.speed, r::kKeyPressed) + pc::Cycles(pace.speed, r::kBiosWritePixel);
    uint64_t cycles = 0;
    int bank = -1;
    for (int p = 0; p < 1024; p += 16)
      for (int q = 0; q < 768; q += 16) {
        cycles += cost.Of(EscapeIterations(PixelX(p), PixelY(q), CurrentView.BailOut, CurrentView.MaxIter)) + perPixel;
        if ((q * 1024 + p) >> 16 != bank) {
          bank = (q * 1024 + p) >> 16;
          cycles += pc::Cycles(pace.speed, r::kBiosBankSwitch);
        }
      }
    const uint64_t busyMs = pc::Nanoseconds(pace.speed, cycles) / 1'000'000;
    if (pace.speed != Speed::Max) {
      EXPECT_GT(busyMs, 100u) << pace.name;
    }

    std::unique_ptr<pc::Host> host = pc::MakeHeadlessHost();
    const auto run = RunOnPc(SmallView, {.name = "fraktal", .needsFpu = true, .host = host.get(), .speed = pace.speed});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(host->Ticks(), 2400 + busyMs) << pace.name << ": the two tones and the processor's time";
    modelledMs[static_cast<int>(pace.speed)] = busyMs;
  }
  // In a window that starts at the Pentium's pace and is asked for the 386's
  // half way through the picture, the pixels left take the 386's time: about
  // half of its whole (the steps, alike on both, are nearly all of a pixel's
  // time). Pixels that kept the Pentium's clocks would take 1/12 of that.
  const uint64_t pentium = modelledMs[static_cast<int>(Speed::Pentium)],
                 i386 = modelledMs[static_cast<int>(Speed::I386)];
  pc::testing::FakeHost window;
  const auto live = RunOnPc(
      [&] {
        window.paces = {{window.now + pentium / 2, Speed::I386}};
        SmallView();
      },
      {.name = "fraktal", .needsFpu = true, .host = &window, .trace = false, .speed = Speed::Pentium});
  EXPECT_EQ(live.code, 0);
  EXPECT_NEAR(static_cast<double>(window.now), 2400 + static_cast<double>(pentium) / 2 + static_cast<double>(i386) / 2,
              static_cast<double>(i386) / 10);
}

// The delivered picture, view 31, takes on the virtual clock what the cost
// tables of docs/speed.md give, worked out by hand from their counts:
//   190,270,114 counts over 786,432 pixels (69,755 inside, 716,677 escaping);
//   each count one step, each inside point one step more, each escaping one
//   the step that stops; each pixel the rest of its loop, the poll, the BIOS
//   pixel and a one-byte DOS write; twelve bank changes a column (12,288).
//   386:     190,270,114 x 1156 + 69,755 x 1156 + 716,677 x 597
//            + 786,432 x (1280 + 155 + 167 + 1546 + 8) + 12,288 x 40
//            = 222,943,215,645 clocks at 33.333 MHz = 6688.4 s
//   486:     ... x 238, x 238, x 113, x (384 + 95 + 87 + 576 + 3), x 39
//            = 46,282,817,195 clocks at 66.667 MHz = 694.2 s
//   Pentium: ... x 92, x 92, x 45, x (162 + 49 + 64 + 432 + 3), x 29
//            = 18,102,241,485 clocks at 90 MHz = 201.1 s
// The documented round figures (6688, 694, 201 s) must hold within 0.5 %,
// besides the two tones of 1.2 s each at the end.
TEST(FraktalPace, View31TakesTheDocumentedTimeAtEachProcessor) {
  struct Case {
    Speed speed;
    const char* name;
    double seconds;
  };
  for (const Case c : {Case{Speed::I386, "386", 6688}, Case{Speed::I486, "486", 694},
                       Case{Speed::Pentium, "pentium", 201}}) {
    TempDir drive;
    std::unique_ptr<pc::Host> host = pc::MakeHeadlessHost();
    const auto run = RunOnPc(ProgramMain, {.keys = "x",
                                           .driveC = drive.path(),
                                           .name = "fraktal",
                                           .needsFpu = true,
                                           .host = host.get(),
                                           .trace = false,
                                           .speed = c.speed});
    EXPECT_EQ(run.code, 0) << c.name;
    EXPECT_EQ(ReadFile(drive / "X").size(), kPictureFileBytes) << c.name;
    const double busy = (static_cast<double>(host->Ticks()) - 2400) / 1000;
    EXPECT_NEAR(busy, c.seconds, c.seconds * 0.005) << c.name;
  }
}

// In a window a paced run waits for real time in short steps: ESC,
// Ctrl-Break and the window's close end it at once, in the middle of the picture.
TEST(FraktalPace, EscBreakAndCloseEndAPacedRunAtOnce) {
  struct Case {
    const char* what;
    std::optional<pc::Key> key;  // none: the window closes
    int code;
  };
  const Case cases[] = {{"esc", pc::Key{pc::Key::Char, 27}, 0},
                        {"break", pc::Key{pc::Key::Break, 0}, 255},
                        {"close", std::nullopt, 255}};
  constexpr uint64_t kAt = 700;
  for (const Case& c : cases) {
    pc::testing::FakeHost host;
    if (c.key) {
      host.keys = {{kAt, *c.key}};
    } else {
      host.closeAt = kAt;
    }
    TempDir drive;
    const auto r = RunOnPc(ProgramMain, {.driveC = drive.path(),
                                         .name = "fraktal",
                                         .needsFpu = true,
                                         .host = &host,
                                         .trace = false,
                                         .speed = Speed::I386});
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_GE(host.now, kAt) << c.what;
    EXPECT_LE(host.now, kAt + 10) << c.what << ": ended within one short step";
    const std::string file = ReadFile(drive / "X");
    EXPECT_GT(file.size(), kPaletteBytes) << c.what;
    EXPECT_LT(file.size(), kPaletteBytes + 100 * kRows) << c.what << ": 700 ms of a 386 is a few columns";
    EXPECT_EQ(r.screen.mode, pc::kMode38h) << c.what;
  }
}

}  // namespace
