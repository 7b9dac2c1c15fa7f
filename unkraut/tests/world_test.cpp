// World window: the mapping at each 16-colour screen and for a wide
// rectangle, and the two roundings of the pixel conversions.
#include <gtest/gtest.h>

#include "unkraut/unkraut.h"

namespace {

struct Mapped {
  Extended x, y;
  int col, row;
};

struct WindowCase {
  const char* name;
  Extended x1, y1, x2, y2;
  int16_t maxX, maxY;
  Extended aspect;
  double xScale, yScale, xOffset, yOffset, pixelWidth, pixelHeight;
  std::vector<Mapped> points;
};

constexpr double kTol = 1e-15;

TEST(WeedWorldWindow, MapsRectangleOntoEachScreen) {
  const Extended ega = Extended(10000) / Extended(7750);
  const Extended cga = Extended(10000) / Extended(4500);
  const std::vector<WindowCase> cases = {
      {"640x480", -250, 0, 250, 480, 639, 479, 1,
       479.0 / 480, -479.0 / 480, 319.5, 479, 480.0 / 479, 480.0 / 479,
       {{0, 0, 320, 479}, {-250, 480, 70, 0}, {250, 0, 569, 479}}},
      {"640x350", -250, 0, 250, 480, 639, 349, ega,
       0.938172043010752688, -349.0 / 480, 319.5, 349, 1.065902578796561605,
       1.375358166189111748,
       {{0, 0, 320, 349}, {-250, 480, 85, 0}, {250, 0, 554, 349}}},
      {"640x200", -250, 0, 250, 480, 639, 199, cga,
       0.921296296296296296, -199.0 / 480, 319.5, 199, 1.0 / 0.921296296296296296,
       480.0 / 199,
       {{0, 0, 320, 199}, {-250, 480, 89, 0}, {250, 0, 550, 199}}},
      {"wide rectangle", -500, 0, 500, 100, 639, 479, 1,
       0.639, -0.639, 319.5, 271.45, 1 / 0.639, 1 / 0.639,
       {{-500, 0, 0, 271}, {500, 100, 639, 208}, {250, 25, 479, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWorldWindow(c.x1, c.y1, c.x2, c.y2, c.maxX, c.maxY, c.aspect);
    EXPECT_NEAR(static_cast<double>(XScale), c.xScale, kTol);
    EXPECT_NEAR(static_cast<double>(YScale), c.yScale, kTol);
    EXPECT_NEAR(static_cast<double>(XOffset), c.xOffset, 1e-12);
    EXPECT_NEAR(static_cast<double>(YOffset), c.yOffset, 1e-12);
    EXPECT_NEAR(static_cast<double>(PixelWidth), c.pixelWidth, kTol);
    EXPECT_NEAR(static_cast<double>(PixelHeight), c.pixelHeight, kTol);
    for (const auto& p : c.points) {
      EXPECT_EQ(ScreenX(p.x), p.col) << "x " << static_cast<double>(p.x);
      EXPECT_EQ(ScreenY(p.y), p.row) << "y " << static_cast<double>(p.y);
    }
  }
}

// At 640x480 the height limit gives exactly the quotients of the screen
// values, in extended precision (the aspect factor is exactly 1).
TEST(WeedWorldWindow, HeightLimitIsExactInExtended) {
  SetWorldWindow(-250, 0, 250, 480, 639, 479, 1);
  EXPECT_TRUE(XScale == Extended(479) / Extended(480));
  EXPECT_TRUE(YScale == -(Extended(479) / Extended(480)));
  EXPECT_TRUE(YOffset == Extended(479));
}

// With scale 1 and offset 0 a world coordinate is the pixel position itself,
// so the roundings show directly: ScreenX rounds halves up and truncates
// toward zero, ScreenY rounds to nearest with ties to even.
TEST(WeedWorldWindow, PixelRoundings) {
  XScale = 1;
  XOffset = 0;
  YScale = 1;
  YOffset = 0;
  struct Round {
    float p;
    int x, y;
  };
  const Round cases[] = {
      {10.5f, 11, 10}, {11.5f, 12, 12}, {10.4f, 10, 10}, {10.6f, 11, 11},
      {-0.7f, 0, -1},  {-1.7f, -1, -2}, {-0.5f, 0, 0},   {-1.5f, -1, -2},
      {-2.5f, -2, -2}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenX(c.p), c.x) << c.p;
    EXPECT_EQ(ScreenY(c.p), c.y) << c.p;
  }
}

}  // namespace
