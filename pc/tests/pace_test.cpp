// The PC's services take their time on the processor of each pace: the
// graphics library's pixels and clears, the BIOS's pixels with their bank
// switches, on the virtual clock of a headless run.
#include <gtest/gtest.h>

#include <memory>

#include "pc/graph.h"
#include "pc/machine.h"
#include "pc/pacer.h"
#include "pc/processor.h"
#include "pc/testing.h"

namespace {

using pc::Op;
using pc::Speed;

TEST(Pace, ServicesTakeTheirModelledTimeOnTheVirtualClock) {
  struct Pace {
    Speed speed;
    uint64_t graphPixel;  // clocks (docs/speed.md)
  };
  for (const Pace pace : {Pace{Speed::Max, 0}, {Speed::I386, 205}, {Speed::I486, 128}, {Speed::Pentium, 96}}) {
    EXPECT_EQ(pc::Cycles(pace.speed, pc::routines::kGraphPixel), pace.graphPixel);
    double clears = 0, lines = 0, column = 0;  // milliseconds each took
    std::unique_ptr<pc::Host> host = pc::MakeHeadlessHost();
    const auto run = pc::testing::RunOnPc(
        [&] {
          pc::Machine& m = pc::M();
          int16_t driver = graph::Detect, mode = 0;
          graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
          graph::InitGraph(driver, mode, "");
          uint64_t t = m.pacer().Ticks();
          for (int i = 0; i < 10; ++i) graph::ClearDevice();
          m.pacer().Delay(0);  // the time so far on the clock
          clears = static_cast<double>(m.pacer().Ticks() - t);
          t = m.pacer().Ticks();
          for (int y = 0; y < 64; ++y) graph::Line(0, y, 639, y);
          m.pacer().Delay(0);
          lines = static_cast<double>(m.pacer().Ticks() - t);
          graph::CloseGraph();
          m.video().SetMode(pc::kMode38h);
          t = m.pacer().Ticks();
          for (int i = 0; i < 20; ++i)
            for (int q = 0; q < 768; ++q) m.video().BiosPixel(i, q, 1);
          m.pacer().Delay(0);
          column = static_cast<double>(m.pacer().Ticks() - t);
        },
        {.host = host.get(), .speed = pace.speed});
    EXPECT_EQ(run.code, 0);
    auto ms = [&](uint64_t cycles) { return static_cast<double>(pc::Nanoseconds(pace.speed, cycles)) / 1e6; };
    namespace r = pc::routines;
    // Whole milliseconds reach the clock, so each part is within one of its time.
    EXPECT_NEAR(clears, ms(10 * 480 * 80 * pc::Cycles(pace.speed, {{Op::VideoWrite, 1}})), 1.0);
    EXPECT_NEAR(lines, ms(64 * 640 * pace.graphPixel), 1.0);
    // Twenty columns of mode 38h: the bank changes every 64 rows, twelve times a column.
    EXPECT_NEAR(column, ms(20 * (768 * pc::Cycles(pace.speed, r::kBiosWritePixel) +
                                 12 * pc::Cycles(pace.speed, r::kBiosBankSwitch))), 1.0);
    if (pace.speed == Speed::I386) {
      EXPECT_GT(lines, 200.0);
    }
  }
}

// The clocks of the PC's services and the processors' core clocks, as
// docs/speed.md tabulates them.
TEST(Pace, ServicesTakeTheDocumentedClocksAtTheDocumentedCoreClocks) {
  namespace r = pc::routines;
  struct Row {
    const char* what;
    pc::Routine routine;
    uint64_t i386, i486, pentium;
  };
  const Row rows[] = {
      {"KeyPressed", r::kKeyPressed, 155, 95, 49},
      {"interrupt 10h, AH = 0Ch", r::kBiosWritePixel, 167, 87, 64},
      {"its bank change", r::kBiosBankSwitch, 40, 39, 29},
      {"a DOS read or write", r::kDosCall, 1546, 576, 432},
      {"its byte", r::kDosByte, 8, 3, 3},
      {"the graphics library's pixel", r::kGraphPixel, 205, 128, 96},
      {"ClearDevice's display write", {{Op::VideoWrite, 1}}, 24, 8, 11},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pc::Cycles(Speed::I386, row.routine), row.i386) << row.what;
    EXPECT_EQ(pc::Cycles(Speed::I486, row.routine), row.i486) << row.what;
    EXPECT_EQ(pc::Cycles(Speed::Pentium, row.routine), row.pentium) << row.what;
    EXPECT_EQ(pc::Cycles(Speed::Max, row.routine), 0u) << row.what;
  }
  // A second's worth of clocks at 33.333, 66.667 and 90 MHz.
  EXPECT_EQ(pc::Nanoseconds(Speed::I386, 33'333'000), 1'000'000'000u);
  EXPECT_EQ(pc::Nanoseconds(Speed::I486, 66'667'000), 1'000'000'000u);
  EXPECT_EQ(pc::Nanoseconds(Speed::Pentium, 90'000'000), 1'000'000'000u);
  EXPECT_EQ(pc::Nanoseconds(Speed::Max, 90'000'000), 0u);
}

// In a window the time is waited for in real time. A key typed during the
// wait ends it (the program's next poll finds it at once); a key that lies
// unread in the buffer does not cut later waits short.
TEST(Pace, AWindowWaitsForTheTimeAndAKeyTypedEndsOneWait) {
  const uint64_t lineMs = pc::Nanoseconds(Speed::I386, 640 * pc::Cycles(Speed::I386, pc::routines::kGraphPixel)) / 1000;
  pc::testing::FakeHost host;
  host.keys = {{0, pc::Key{pc::Key::Char, 'a'}}, {100, pc::Key{pc::Key::Char, 'b'}}};
  uint64_t drawn = 0;
  const auto run = pc::testing::RunOnPc(
      [&] {
        int16_t driver = graph::Detect, mode = 0;
        graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
        graph::InitGraph(driver, mode, "");
        const uint64_t t = pc::ThePacer().Ticks();
        for (int y = 0; y < 64; ++y) graph::Line(0, y, 639, y);
        drawn = pc::ThePacer().Ticks() - t;
      },
      {.host = &host, .trace = false, .speed = Speed::I386});
  EXPECT_EQ(run.code, 0);
  // 64 lines of 640 pixels: about 252 ms (lineMs is in microseconds); the
  // key at 100 ms ended one short step early, which the next wait made up.
  EXPECT_NEAR(static_cast<double>(drawn), static_cast<double>(64 * lineMs) / 1000.0, 3.0);
}

// A window's keys change the pace while the program runs: the work before
// the change takes the old pace's time, the work after it the new one's. 64
// lines of 640 pixels of the graphics library, the change asked for a given
// time after they start (worked by hand from the clocks of docs/speed.md: a
// pixel is 205 clocks at 33.333 MHz on the 386, 6.150 us; 128 at 66.667 MHz
// on the 486, 1.920 us; 96 at 90 MHz on the Pentium, 1.067 us).
TEST(Pace, AChangeOfPaceTimesTheWorkAfterItAndNotBefore) {
  struct Case {
    const char* what;
    Speed from;
    uint64_t at;  // ms after the lines start; 0: before them
    Speed to;
    double ms;    // the lines' time
  } cases[] = {
      // 40,960 pixels x 6.150 us
      {"386 throughout (a change to the same pace)", Speed::I386, 100, Speed::I386, 251.9},
      // the pixels of the first 100 ms, then none of the time
      {"386, then max", Speed::I386, 100, Speed::Max, 100.0},
      // 100 ms draw 16,260 pixels; the other 24,700 x 1.920 us = 47.4 ms
      {"386, then 486", Speed::I386, 100, Speed::I486, 147.4},
      // 20 ms draw 18,750 pixels; the other 22,210 x 6.150 us = 136.6 ms
      {"pentium, then 386", Speed::Pentium, 20, Speed::I386, 156.6},
      // all 40,960 x 1.920 us
      {"max, then 486 before the lines", Speed::Max, 0, Speed::I486, 78.6},
  };
  for (const Case& c : cases) {
    pc::testing::FakeHost host;
    uint64_t drawn = 0;
    const auto run = pc::testing::RunOnPc(
        [&] {
          int16_t driver = graph::Detect, mode = 0;
          graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
          graph::InitGraph(driver, mode, "");
          host.paces = {{host.now + c.at, c.to}};
          pc::ThePacer().Delay(0);  // the machine's service: a change asked for now is taken here
          const uint64_t t = pc::ThePacer().Ticks();
          for (int y = 0; y < 64; ++y) graph::Line(0, y, 639, y);
          pc::ThePacer().Delay(0);
          drawn = pc::ThePacer().Ticks() - t;
        },
        {.host = &host, .trace = false, .speed = c.from});
    EXPECT_EQ(run.code, 0) << c.what;
    EXPECT_NEAR(static_cast<double>(drawn), c.ms, 3.0) << c.what;
    EXPECT_EQ(host.pacesSaid, (std::vector<Speed>{c.from, c.to})) << c.what << ": the window is told each pace";
  }
}

}  // namespace
