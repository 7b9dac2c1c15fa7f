#include <gtest/gtest.h>

#include <cstring>

#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/png_file.h"
#include "pc/testing.h"
#include "pc/video.h"
#include "ringe/ringe.h"
#include "shared/graphics_startup.h"

using namespace pc::testing;

namespace {

RunResult Start(std::function<void()> program, pc::GraphicsHw hw = pc::GraphicsHw::Vga640x480) {
  return RunOnPc(std::move(program), {.keys = "x", .graphics = hw, .name = "ringe", .needsFpu = true});
}

bool Beeped(const ParsedTrace& trace) { return trace.Has("beep"); }

// Puts a text on the console first, so that clearing it shows.
void WithTextFirst() {
  crt::Write("earlier text\r\n");
  OpenGraphics();
}

TEST(GraphicsStartup, NoGraphicsHardwareEndsWithCodeTwoAtTheCursor) {
  RunResult r = Start(WithTextFirst, pc::GraphicsHw::None);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.screen.mode, pc::kModeText);
  EXPECT_EQ(TextRow(r.screen, 0).substr(0, 12), "earlier text") << "the console is not cleared";
  std::string expected = "Grafik-Initialisierungsfehler: " + graph::GraphErrorMsg(graph::grNotDetected);
  EXPECT_EQ(TextRow(r.screen, 1).substr(0, expected.size()), expected);
  EXPECT_EQ(r.screen.cursorY, 2);
  EXPECT_FALSE(Beeped(r.trace));
}

TEST(GraphicsStartup, BrokenImagesEndWithCodeOneOnAClearedConsole) {
  static unsigned char broken[64];
  struct Case {
    const unsigned char** image;
    const unsigned char* good;
    std::string prefix, message;
  };
  for (Case c : {Case{&BOLDfont, graph::BoldFontImage, "RegisterBGIfont(@BOLDfont) => ",
                      graph::GraphErrorMsg(graph::grInvalidFont)},
                 Case{&GRAPHmist, graph::EgaVgaDriverImage, "RegisterBGIdriver(@GRAPHmist) => ",
                      graph::GraphErrorMsg(graph::grInvalidDriver)}}) {
    std::memset(broken, 0, sizeof broken);
    *c.image = broken;
    RunResult r = Start(WithTextFirst);
    *c.image = c.good;
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(TextRow(r.screen, 0), std::string(80, ' ')) << "cleared; the bell leaves the first row empty";
    std::string expected = c.prefix + c.message;
    EXPECT_EQ(TextRow(r.screen, 1).substr(0, expected.size()), expected);
    EXPECT_EQ(TextRow(r.screen, 1).substr(expected.size()), std::string(80 - expected.size(), ' '));
    EXPECT_EQ(r.screen.cursorY, 2);
    EXPECT_TRUE(Beeped(r.trace));
  }
}

uint8_t modeSeenByEarlierHandler;
bool earlierRan;
void Earlier() {
  earlierRan = true;
  modeSeenByEarlierHandler = pc::TheVideo().screen().mode;
}

TEST(GraphicsStartup, GraphicsExitRunsBeforeTheEarlierHandlersOnEveryEnd) {
  struct Case {
    void (*program)();
    pc::GraphicsHw hw;
    int code;
  };
  for (Case c : {Case{[] {
                        rt::ExitProc = Earlier;
                        OpenGraphics();
                        rt::Halt(0);
                      },
                      pc::GraphicsHw::Vga640x480, 0},
                 Case{[] {
                        rt::ExitProc = Earlier;
                        OpenGraphics();
                      },
                      pc::GraphicsHw::None, 2}}) {
    earlierRan = false;
    modeSeenByEarlierHandler = 0xFF;
    RunResult r = Start(c.program, c.hw);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(earlierRan);
    EXPECT_EQ(modeSeenByEarlierHandler, pc::kModeText);
    EXPECT_EQ(r.screen.mode, pc::kModeText);
  }
}

TEST(GraphicsStartup, ScreenValuesPerMode) {
  struct Case {
    pc::GraphicsHw hw;
    int16_t maxY;
    Extended aspect;
  };
  for (Case c : {Case{pc::GraphicsHw::Vga640x480, 479, 1}, Case{pc::GraphicsHw::Ega640x350, 349, Extended(10000) / Extended(7750)},
                 Case{pc::GraphicsHw::Cga640x200, 199, Extended(10000) / Extended(4500)}}) {
    Start([] { OpenGraphics(); }, c.hw);
    EXPECT_EQ(MaxX, 639);
    EXPECT_EQ(MaxY, c.maxY);
    EXPECT_EQ(AspectFactor, c.aspect);
    EXPECT_EQ(TitleFont, 10);
  }
  EXPECT_NEAR(static_cast<double>(Extended(10000) / Extended(7750)), 1.2903225806, 1e-10);
}

struct World {
  Extended x1, y1, x2, y2, aspect;
  int16_t maxX, maxY;
  int calls;
} world;

TEST(GraphicsStartup, WorldWindowVariantHasNoFontStepAndHandsOnTheScreenValues) {
  static unsigned char broken[16];
  BOLDfont = broken;  // not looked at by this variant
  world = {};
  RunResult r = Start(
      [] {
        OpenGraphics(-250, 0, 250, 480,
                     [](Extended x1, Extended y1, Extended x2, Extended y2, int16_t maxX, int16_t maxY,
                        Extended aspect) {
                       world = {x1, y1, x2, y2, aspect, maxX, maxY, world.calls + 1};
                     });
      },
      pc::GraphicsHw::Ega640x350);
  BOLDfont = graph::BoldFontImage;
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(world.calls, 1);
  EXPECT_EQ(world.x1, -250);
  EXPECT_EQ(world.y1, 0);
  EXPECT_EQ(world.x2, 250);
  EXPECT_EQ(world.y2, 480);
  EXPECT_EQ(world.maxX, 639);
  EXPECT_EQ(world.maxY, 349);
  EXPECT_EQ(world.aspect, Extended(10000) / Extended(7750));
}

// The built program, as a person or a script runs it.
Outcome Ringe(const TempDir& dir, std::map<std::string, std::string> env) {
  env["PC_DISPLAY"] = "headless";
  env["PC_SHOTS"] = dir.path();
  return RunProgram(QUARVEL_BIN_DIR, "ringe", dir.path(), env);
}

TEST(RingeProgram, AnyKeyEndsItBackInTextMode) {
  for (std::string keys : {"x", "<esc>", "<f1>"}) {
    TempDir dir;
    Outcome o = Ringe(dir, {{"PC_KEYS", keys}});
    EXPECT_EQ(o.code, 0) << keys << o.err;
    EXPECT_EQ(PngSize(dir / "0001.png"), (std::pair{640, 480}));
    EXPECT_EQ(PngSize(dir / "end.png"), (std::pair{720, 400}));
  }
}

TEST(RingeProgram, FailuresBreakAndMissingCoprocessor) {
  struct Case {
    std::map<std::string, std::string> env;
    int code;
    std::string text;
  };
  for (const Case& c : {Case{{{"PC_GRAPHICS", "none"}}, 2, "Grafik-Initialisierungsfehler: "},
                        // the caret and C go to the graphics screen, which the exit then clears
                        Case{{{"PC_KEYS", "<break>"}}, 255, ""},
                        Case{{{"PC_FPU", "no"}}, 255, "Numeric co-processor required"}}) {
    TempDir dir;
    Outcome o = Ringe(dir, c.env);
    EXPECT_EQ(o.code, c.code) << c.text;
    EXPECT_NE(ReadFile(dir / "end.txt").find(c.text), std::string::npos) << c.text;
    EXPECT_EQ(PngSize(dir / "end.png"), (std::pair{720, 400})) << "text mode at the end";
  }
}

// The emblem registers its driver and font; a program run after it in the
// same process finds neither, as on a PC just switched on.
TEST(RingeProgram, AProgramRunAfterItStartsOnAFreshPc) {
  ASSERT_EQ(Start(RingeMain).code, 0);
  int16_t driver = graph::Detect;
  int fontResult = 0, ioResult = -1;
  RunResult next = RunOnPc([&] {
    ioResult = dos::IOResult();
    graph::SetTextStyle(10, graph::HorizDir, 1);
    fontResult = graph::GraphResult();
    int16_t mode = 0;
    graph::InitGraph(driver, mode, "");
  });
  EXPECT_EQ(next.code, 0);
  EXPECT_EQ(ioResult, 0);
  EXPECT_EQ(fontResult, graph::grFontNotFound);
  EXPECT_EQ(driver, graph::grFileNotFound);
  EXPECT_EQ(next.screen.mode, pc::kModeText);
}

}  // namespace
