/*
 * Runs the graphics library on a simulated PC with a chosen display adapter and checks
 * registration, start-up, error reporting and screen clearing. Most checks follow one path: images
 * are registered, InitGraph detects the adapter, and the values read back are copied into a plain
 * record that is compared once the run is over. The library's last error is shared state that
 * reading clears, so the order of calls and reads matters throughout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graph_test_util.h"
#include "pc/video.h"

using namespace graphtest;

namespace {

struct Seen {
  int driverNo, fontNo, badDriver, badFont, afterBad, resultReset;
  int16_t driver, mode;
  int result, maxX, maxY, colour, x, y;
  uint16_t xasp, yasp;
  uint8_t modeAfterClose;
};

// The damaged images go first, so the good registrations also show that a refusal does not block a
// later success.
void Register(Seen& seen) {
  unsigned char brokenDriver[40], brokenFont[64];  // the driver image is 40 bytes
  std::memcpy(brokenDriver, graph::EgaVgaDriverImage, sizeof brokenDriver);
  brokenDriver[20] ^= 1;  // fails its checksum
  std::memcpy(brokenFont, graph::BoldFontImage, sizeof brokenFont);
  std::memcpy(brokenFont + 4, "ABCD", 4);
  seen.badDriver = graph::RegisterBGIdriver(brokenDriver);
  // Two reads in a row: the first takes the error code, the second must find it cleared.
  seen.afterBad = graph::GraphResult();
  seen.resultReset = graph::GraphResult();
  seen.badFont = graph::RegisterBGIfont(brokenFont);
  // Discards the font's error so that it cannot show up as InitGraph's result later.
  graph::GraphResult();
  seen.driverNo = graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
  seen.fontNo = graph::RegisterBGIfont(graph::BoldFontImage);
}

void OpenAndLook(Seen& seen) {
  Register(seen);
  seen.driver = graph::Detect;
  seen.mode = 0;
  graph::InitGraph(seen.driver, seen.mode, "");
  // Read directly after InitGraph, before another graph call can affect the code.
  seen.result = graph::GraphResult();
  seen.maxX = graph::GetMaxX();
  seen.maxY = graph::GetMaxY();
  graph::GetAspectRatio(seen.xasp, seen.yasp);
  seen.colour = graph::GetColor();
  seen.x = graph::GetX();
  seen.y = graph::GetY();
  graph::CloseGraph();
  seen.modeAfterClose = pc::TheVideo().screen().mode;
}

Seen OpenWith(pc::GraphicsHw hw) {
  // Zeroed first, then filled through a reference, so RunOnPc has to finish before the copy is
  // returned.
  Seen seen{};
  pc::testing::RunOnPc([&seen] { OpenAndLook(seen); }, {.graphics = hw});
  return seen;
}

TEST(GraphLibrary, RegistrationChecksTheImages) {
  Seen seen = OpenWith(pc::GraphicsHw::Vga640x480);
  EXPECT_EQ(seen.badDriver, graph::grInvalidDriver);
  EXPECT_EQ(seen.afterBad, graph::grInvalidDriver);
  EXPECT_EQ(seen.resultReset, graph::grOk) << "reading the result resets it";
  EXPECT_EQ(seen.badFont, graph::grInvalidFont);
  EXPECT_GE(seen.driverNo, 0);
  EXPECT_EQ(seen.fontNo, 10) << "the stroked font named BOLD";
}

TEST(GraphLibrary, DetectionModesAspectAndDefaults) {
  struct Case {
    pc::GraphicsHw hw;
    int result, maxY;
    // Pixel width relative to yasp: with 7750 against 10000, a circle of radius 100 reaches 77.5
    // rows up, not 100.
    uint16_t xasp;
  };
  for (Case c : {Case{pc::GraphicsHw::Vga640x480, graph::grOk, 479, 10000},
                 Case{pc::GraphicsHw::Ega640x350, graph::grOk, 349, 7750},
                 Case{pc::GraphicsHw::Cga640x200, graph::grOk, 199, 4500}}) {
    Seen seen = OpenWith(c.hw);
    EXPECT_EQ(seen.result, c.result);
    EXPECT_EQ(seen.maxX, 639);
    EXPECT_EQ(seen.maxY, c.maxY);
    EXPECT_EQ(seen.xasp, c.xasp);
    EXPECT_EQ(seen.yasp, 10000);
    EXPECT_EQ(seen.colour, 15);
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.modeAfterClose, pc::kModeText) << "back to the mode before InitGraph";
  }
  // With no adapter the error code also replaces the requested driver number, and the screen stays
  // in text mode.
  Seen seen = OpenWith(pc::GraphicsHw::None);
  EXPECT_EQ(seen.driver, graph::grNotDetected);
  EXPECT_EQ(seen.result, graph::grNotDetected);
  EXPECT_EQ(seen.modeAfterClose, pc::kModeText);
}

// Depends on registrations from other tests' runs not carrying over into this one.
TEST(GraphLibrary, WithoutARegisteredDriverInitGraphFindsNoDriverFile) {
  int16_t driver = graph::Detect;
  int result = 0;
  pc::testing::RunOnPc([&] {
    int16_t mode = 0;
    graph::InitGraph(driver, mode, "");
    result = graph::GraphResult();
  });
  EXPECT_EQ(driver, graph::grFileNotFound);
  EXPECT_EQ(result, graph::grFileNotFound);
}

TEST(GraphLibrary, EveryErrorCodeHasItsOwnMessage) {
  std::set<std::string> texts;
  for (int code = 0; code >= -14; --code) {
    std::string m = graph::GraphErrorMsg(code);
    EXPECT_FALSE(m.empty());
    texts.insert(m);
  }
  // The set drops duplicates, so 15 entries for codes 0 to -14 mean no two share a text.
  EXPECT_EQ(texts.size(), 15u);
}

TEST(GraphLibrary, ClearDeviceClearsAndHomesTheCurrentPosition) {
  int x = -1, y = -1;
  const pc::testing::Picture pic = Draw([&] {
    graph::SetFillStyle(graph::SolidFill, 7);
    graph::FillEllipse(100, 100, 50, 50);
    graph::OutTextXY(0, 0, "x");
    // Moves the position off the origin, so the zeros checked below come from ClearDevice.
    graph::OutText("abc");
    graph::ClearDevice();
    x = graph::GetX();
    y = graph::GetY();
  });
  EXPECT_EQ(pic.Pixels(0).size(), 640u * 480);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

}  // namespace
