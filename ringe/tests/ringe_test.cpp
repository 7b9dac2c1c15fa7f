#include <gtest/gtest.h>

#include <cmath>

#include "pc/crt.h"
#include "pc/graph.h"
#include "pc/testing.h"
#include "pc/video.h"
#include "ringe/ringe.h"
#include "shared/graphics_startup.h"

using namespace pc::testing;

namespace {

// The emblem as it stands before the program's end closes the graphics.
Picture DrawEmblem(pc::GraphicsHw hw) {
  Picture emblem;
  RunResult r = RunOnPc(
      [&emblem] {
        OpenGraphics();
        DrawRings();
        DrawTitle();
        emblem = Picture(pc::TheVideo().screen());
      },
      {.graphics = hw, .name = "ringe", .needsFpu = true});
  EXPECT_EQ(r.code, 0);
  return emblem;
}

constexpr int kUpperX[3] = {98, 320, 542};
constexpr int kUpperColour[3] = {9, 0, 12};
constexpr int kLowerColour[2] = {14, 10};

// Colour at the band's middle radius of upper ring i, at deg degrees, with
// the vertical scale of the mode.
int UpperBandAt(const Picture& pic, int i, double deg, double yScale) {
  double r = deg * M_PI / 180;
  return pic.At(static_cast<int>(std::lround(kUpperX[i] + 87 * std::cos(r))),
            static_cast<int>(std::lround(120 - 87 * yScale * std::sin(r))));
}

// Each lower ring passes over one upper neighbour and under the other.
void ExpectCrossings(const Picture& pic, double yScale) {
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(UpperBandAt(pic, k, 3, yScale), kUpperColour[k]) << "upper ring on top";
    EXPECT_EQ(UpperBandAt(pic, k, 286, yScale), kLowerColour[k]) << "lower ring on top";
    EXPECT_EQ(UpperBandAt(pic, k + 1, 177, yScale), kLowerColour[k]) << "lower ring on top";
    EXPECT_EQ(UpperBandAt(pic, k + 1, 254, yScale), kUpperColour[k + 1]) << "upper ring on top";
    // Away from the crossings each band has its own colour.
    EXPECT_EQ(UpperBandAt(pic, k, 90, yScale), kUpperColour[k]);
    EXPECT_EQ(UpperBandAt(pic, k + 1, 90, yScale), kUpperColour[k + 1]);
  }
}

TEST(RingeEmblem, At640x480) {
  const Picture pic = DrawEmblem(pc::GraphicsHw::Vga640x480);
  ASSERT_EQ(pic.height, 480);
  ExpectCrossings(pic, 1.0);
  EXPECT_EQ(pic.At(209, 199 + 87), 14);
  EXPECT_EQ(pic.At(431, 199 + 87), 10);
  // The interiors stay grey, and the screen has its white edge.
  for (auto [x, y] : {std::pair{98, 120}, {320, 120}, {542, 120}, {209, 199}, {431, 199}, {320, 60}})
    EXPECT_EQ(pic.At(x, y), 7) << x << "," << y;
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 0}, {0, 240}, {639, 240}, {320, 479}})
    EXPECT_EQ(pic.At(x, y), 15) << x << "," << y;
  EXPECT_EQ(pic.At(1, 1), 7);
  EXPECT_EQ(pic.At(638, 478), 7);
  // Extent of the rings and of the title.
  const Picture::Box rings = pic.Extent([](int c) { return c != 15 && c != 7; }, 1);
  const Picture::Box title = pic.Extent([](int c) { return c == 15; }, 1);  // inside the white edge
  EXPECT_EQ(rings.top, 25);
  EXPECT_EQ(rings.bottom, 294);
  EXPECT_EQ(rings.left, 3);
  EXPECT_EQ(rings.right, 637);
  EXPECT_EQ(title.top, 299) << "five rows below the lowest ring pixel";
  EXPECT_LT(title.bottom, 479);
  EXPECT_GE(title.left, 15);
  EXPECT_GT(title.right - title.left, 400) << "the title spans a good part of the width";
}

// Each ring's outer circle (radius 95) at its centre row and centre column,
// with the pixel just beyond it. Where another ring lies on top there, the
// probes name that ring's colour: upper ring 2's left edge lies under lower
// ring 1 (its crossing at 177 degrees), each lower ring's right edge under
// the restored crossing of its right neighbour (at about 258 degrees).
TEST(RingeEmblem, EachRingsOuterEdgeAt640x480) {
  const Picture pic = DrawEmblem(pc::GraphicsHw::Vga640x480);
  struct Edge {
    int x, y;        // the ring's centre
    int dx, dy;      // towards the edge
    int edge, past;  // colours at radius 95 and 96
  };
  const Edge edges[] = {
      // upper rings, centre row 120
      {98, 120, -1, 0, 9, 7},   {98, 120, 1, 0, 9, 14},   {98, 120, 0, -1, 9, 7},   {98, 120, 0, 1, 9, 7},
      {320, 120, -1, 0, 14, 14}, {320, 120, 1, 0, 0, 10}, {320, 120, 0, -1, 0, 7},  {320, 120, 0, 1, 0, 7},
      {542, 120, -1, 0, 10, 10}, {542, 120, 1, 0, 12, 7}, {542, 120, 0, -1, 12, 7}, {542, 120, 0, 1, 12, 7},
      // lower rings, centre row 199
      {209, 199, -1, 0, 14, 9}, {209, 199, 1, 0, 0, 0},   {209, 199, 0, -1, 14, 7}, {209, 199, 0, 1, 14, 7},
      {431, 199, -1, 0, 10, 0}, {431, 199, 1, 0, 12, 12}, {431, 199, 0, -1, 10, 7}, {431, 199, 0, 1, 10, 7},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(::testing::Message() << "ring at " << e.x << "," << e.y << " towards " << e.dx << "," << e.dy);
    EXPECT_EQ(pic.At(e.x + 95 * e.dx, e.y + 95 * e.dy), e.edge);
    EXPECT_EQ(pic.At(e.x + 96 * e.dx, e.y + 96 * e.dy), e.past);
  }
}

TEST(RingeEmblem, NonSquareModesKeepTheInterlacingAndTheGreyScreen) {
  struct Case {
    pc::GraphicsHw hw;
    double yScale;
    int lowerY;
  };
  for (Case c : {Case{pc::GraphicsHw::Ega640x350, 0.775, 181}, Case{pc::GraphicsHw::Cga640x200, 0.45, 155}}) {
    SCOPED_TRACE(c.lowerY);
    const Picture pic = DrawEmblem(c.hw);
    ExpectCrossings(pic, c.yScale);
    EXPECT_EQ(pic.At(209, c.lowerY), 7);
    EXPECT_EQ(pic.At(209, static_cast<int>(c.lowerY + 87 * c.yScale)), 14);
    size_t grey = 0;
    for (uint8_t p : pic.pixels) grey += p == 7;
    EXPECT_GT(grey, pic.pixels.size() / 3) << "no fill ran over the screen";
    // The title is whole on the screen and off the rings.
    bool whiteInside = false;
    for (int y = 1; y < pic.height - 1; ++y) whiteInside |= pic.At(30, y) == 15;
    EXPECT_TRUE(whiteInside);
  }
}

}  // namespace
