#include <gtest/gtest.h>

#include <cmath>
#include <queue>

#include "graph_test_util.h"

using namespace graphtest;
using pc::testing::Picture;

namespace {

// Every pixel reachable from any other through 8-neighbours.
bool EightConnected(const std::set<std::pair<int, int>>& s) {
  // An empty set counts as not connected, so a call that drew nothing fails the test instead of
  // passing it.
  if (s.empty()) return false;
  std::set<std::pair<int, int>> seen{*s.begin()};
  std::queue<std::pair<int, int>> q;
  q.push(*s.begin());
  while (!q.empty()) {
    auto [x, y] = q.front();
    q.pop();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        std::pair<int, int> n{x + dx, y + dy};
        // A pixel enters the queue only when it is first inserted into seen, so none is queued
        // twice and the loop ends.
        if (s.count(n) && seen.insert(n).second) q.push(n);
      }
  }
  // seen holds only members of s, so equal sizes mean that the search reached the whole set.
  return seen.size() == s.size();
}

TEST(GraphCircle, PixelsAreNearestToTheCurveClosedAndConnected) {
  Picture pic;
  for (int r : {1, 5, 17, 56, 79, 95, 150}) {
    SCOPED_TRACE(r);
    pic = Draw([r] {
      graph::SetColor(14);
      graph::Circle(320, 240, static_cast<uint16_t>(r));
    });
    auto px = pic.Pixels(14, 320, 240);
    EXPECT_TRUE(EightConnected(px));
    for (auto [x, y] : px)
      EXPECT_LE(std::fabs(std::hypot(x, y) - r), 0.5 + 1e-9) << x << "," << y;
    // Each column of the flat top and bottom holds its nearest row, each row
    // of the steep sides its nearest column.
    for (int c = 0; c <= r * 0.7; ++c) {
      // Columns up to 0.7 r cover an eighth of the circle, and the four lookups mirror it. For r =
      // 5 and c = 3, n is 4, so (3,-4), (-3,4), (4,3) and (-4,-3) must be set.
      int n = static_cast<int>(std::lround(std::sqrt(double(r) * r - double(c) * c)));
      EXPECT_TRUE(px.count({c, -n}) && px.count({-c, n}) && px.count({n, c}) && px.count({-n, -c})) << c;
    }
    // Closed: a fill from the centre bounded by the outline stays inside.
    pic = Draw([r] {
      graph::SetColor(14);
      graph::Circle(320, 240, static_cast<uint16_t>(r));
      graph::SetFillStyle(graph::SolidFill, 4);
      graph::FloodFill(320, 240, 14);
    });
    // Two pixels beyond the radius lie clear of the outline, so any colour there has leaked out
    // through a gap.
    EXPECT_EQ(pic.At(320 + r + 2, 240), 0);
    EXPECT_EQ(pic.At(320, 240 - r - 2), 0);
    EXPECT_EQ(pic.At(0, 0), 0);
  }
}

TEST(GraphCircle, RadiusNinetyFiveEightRowsBelowTheCentreIsAtColumnOffsetNinetyFive) {
  // Eight rows down the exact offset is sqrt(9025 - 64) = 94.66, which rounds to column 95 and
  // leaves 94 blank.
  const Picture pic = Draw([] { graph::Circle(300, 200, 95); });
  EXPECT_EQ(pic.At(300 + 95, 208), 15);
  EXPECT_EQ(pic.At(300 + 94, 208), 0);
}

TEST(GraphCircle, VerticalRadiusFollowsTheAspectRatio) {
  struct Case {
    pc::GraphicsHw hw;
    int rows;  // vertical radius of a radius-100 circle
  };
  // The rows are the radius times xasp / yasp, rounded: 100 * 7750 / 10000 = 77.5 gives 78, and
  // 4500 gives 45. The horizontal radius stays 100 in each mode.
  for (Case c : {Case{pc::GraphicsHw::Vga640x480, 100}, Case{pc::GraphicsHw::Ega640x350, 78},
                 Case{pc::GraphicsHw::Cga640x200, 45}}) {
    const Picture pic = Draw([] { graph::Circle(320, 100, 100); }, c.hw);
    auto px = pic.Pixels(15, 320, 100);
    int top = 0, right = 0;
    for (auto [x, y] : px) {
      top = std::min(top, y);
      right = std::max(right, x);
    }
    EXPECT_EQ(-top, c.rows);
    EXPECT_EQ(right, 100);
    EXPECT_TRUE(EightConnected(px));
  }
}

TEST(GraphArc, StartAboveEndRunsThroughZeroOnTheCirclesPixels) {
  Picture pic;
  pic = Draw([] {
    graph::SetColor(2);
    graph::Circle(320, 240, 95);
    graph::SetColor(12);
    graph::Arc(320, 240, 354, 12, 95);
  });
  auto arc = pic.Pixels(12, 320, 240);
  auto rest = pic.Pixels(2, 320, 240);
  EXPECT_TRUE(arc.count({95, 0})) << "0 degrees lies on the arc";
  EXPECT_TRUE(EightConnected(arc));
  for (auto [x, y] : arc) {
    // y is negated because angles run counterclockwise while rows count downwards. 354 degrees
    // comes out as -6, and the half degree of slack allows for whole pixels, one of which spans
    // about 0.6 degrees at radius 95.
    double deg = std::atan2(-y, x) * 180 / M_PI;
    EXPECT_TRUE(deg >= -6.5 && deg <= 12.5) << x << "," << y << " at " << deg;
  }
  // Every arc pixel replaced a pixel of the circle: no pixel lies off it.
  EXPECT_EQ(arc.size() + rest.size(), Draw([] { graph::Circle(320, 240, 95); }).Pixels(15).size());
  pic = Draw([] { graph::Arc(320, 240, 234, 270, 95); });
  auto low = pic.Pixels(15, 320, 240);
  EXPECT_TRUE(low.count({0, 95})) << "ends at the lowest point";
  EXPECT_TRUE(EightConnected(low));
  for (auto [x, y] : low) EXPECT_TRUE(x <= 0 && y > 0);
}

TEST(GraphFloodFill, StopsAtAnEightConnectedOutlineAndCoversOtherColours) {
  const Picture pic = Draw([] {
    graph::SetColor(3);
    // A diamond: diagonal lines are only 8-connected.
    graph::Line(100, 50, 150, 100);
    graph::Line(150, 100, 100, 150);
    graph::Line(100, 150, 50, 100);
    graph::Line(50, 100, 100, 50);
    // Neither these two dots nor the line below has the border colour 3, so the fill must run over
    // them.
    graph::PutPixel(100, 100, 9);
    graph::PutPixel(90, 95, 5);
    graph::SetColor(6);
    graph::Line(80, 100, 120, 100);  // a line of another colour across the seed's row
    graph::SetFillStyle(graph::SolidFill, 12);
    graph::FloodFill(100, 90, 3);
  });
  EXPECT_EQ(pic.At(100, 100), 12);
  EXPECT_EQ(pic.At(90, 95), 12);
  EXPECT_EQ(pic.At(81, 100), 12);
  EXPECT_EQ(pic.At(100, 149), 12);
  EXPECT_EQ(pic.At(100, 50), 3);
  EXPECT_EQ(pic.At(125, 75), 3);
  EXPECT_EQ(pic.At(126, 75), 0) << "just outside a diagonal edge";
  EXPECT_EQ(pic.At(0, 0), 0);
  // A diamond |x| + |y| <= n holds 2n² + 2n + 1 points. The outline lies at 50, so n is 49 and the
  // count 4901.
  EXPECT_EQ(pic.Pixels(12).size(), 2u * 49 * 49 + 2 * 49 + 1) << "the diamond's interior, |x| + |y| <= 49";
}

TEST(GraphFillEllipse, RadiiFillAndOutline) {
  const Picture pic = Draw([] {
    graph::SetColor(1);
    graph::SetFillStyle(graph::SolidFill, 13);
    graph::FillEllipse(200, 100, 30, 10);
  });
  // The outline lies on the radii themselves, 200 ± 30 and 100 ± 10, and the fill begins one pixel
  // further in.
  const Picture::Box b = pic.Extent([](int c) { return c != 0; });
  EXPECT_EQ(b.left, 170);
  EXPECT_EQ(b.right, 230);
  EXPECT_EQ(b.top, 90);
  EXPECT_EQ(b.bottom, 110);
  EXPECT_EQ(pic.At(200, 100), 13);
  EXPECT_EQ(pic.At(229, 100), 13);
  EXPECT_EQ(pic.At(230, 100), 1);
  EXPECT_EQ(pic.At(200, 90), 1);
  for (int y = 91; y < 110; ++y) EXPECT_EQ(pic.At(200, y), 13) << y;
}

TEST(GraphFillPoly, FillsTheInsideAndOutlinesInTheDrawingColour) {
  const Picture pic = Draw([] {
    graph::SetFillStyle(graph::SolidFill, 7);
    graph::SetColor(15);
    // The first corner is not repeated at the end, so FillPoly has to close the left side itself.
    // The border then has 2236 pixels, corners counted once, and with the 304964 inside makes up
    // the whole screen.
    const graph::PointType box[4] = {{0, 0}, {639, 0}, {639, 479}, {0, 479}};
    graph::FillPoly(4, box);
  });
  EXPECT_EQ(pic.Pixels(15).size(), 2u * 640 + 2u * 478);
  EXPECT_EQ(pic.Pixels(7).size(), 638u * 478);
}

TEST(GraphText, OutTextAdvancesOnlyForLeftJustifiedHorizontalText) {
  int x[6];
  const Picture pic = Draw([&x] {
    graph::OutText("abc");
    x[0] = graph::GetX();
    graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 2);
    graph::OutText("de");
    x[1] = graph::GetX();
    graph::OutTextXY(300, 300, "moves nothing");
    x[2] = graph::GetX();
    int font = graph::RegisterBGIfont(graph::BoldFontImage);
    graph::SetTextStyle(font, graph::HorizDir, 7);
    int w = graph::TextWidth("QUARVEL");
    graph::OutText("QUARVEL");
    // Takes off the 56 columns reached before and the measured width, so 0 means that OutText
    // advanced by exactly what TextWidth reported.
    x[3] = graph::GetX() - x[2] - w;
    graph::SetTextStyle(graph::DefaultFont, graph::VertDir, 1);
    graph::OutText("up");
    x[4] = graph::GetX() - x[2] - w;
    x[5] = graph::GetY();
  });
  EXPECT_EQ(x[0], 24);
  // Two letters at size 2 take 16 columns each, which adds 32 to the 24 of "abc".
  EXPECT_EQ(x[1], 24 + 32);
  EXPECT_EQ(x[2], 56);
  EXPECT_EQ(x[3], 0);
  EXPECT_EQ(x[4], 0) << "vertical text leaves the position";
  EXPECT_EQ(x[5], 0);
  // The default font's "a" sits in its 8 x 8 cell at (0, 0), in colour 15.
  bool inCell = false;
  for (int y = 0; y < 8; ++y)
    for (int c = 0; c < 8; ++c) inCell |= pic.At(c, y) == 15;
  EXPECT_TRUE(inCell);
  EXPECT_EQ(pic.At(0, 8), 0);
}

// The default font uses its 8 x 8 cell as a PC's character set does: letters
// seven columns wide with the eighth blank, capitals and small letters on the
// row above the bottom one, descenders below; line-drawing glyphs reach the
// cell's edges, so that a row of them joins up; every code has its own glyph.
TEST(GraphText, DefaultFontGlyphsFillTheirCellAsOnAPc) {
  const Picture pic = Draw([] {
    graph::SetColor(15);
    graph::OutTextXY(0, 0, "WMmw");
    graph::OutTextXY(0, 16, "Wachstumsende");
    graph::OutTextXY(0, 32, "gpqy");
    graph::OutTextXY(0, 48, "\xC4\xC4\xC4");  // three horizontal bars
    graph::OutTextXY(0, 64, "\x8E?\xE1\x01");   // Ä ? ß and the smiling face
  });
  // Counts the pixels of colour 15 in a rectangle; one column or one row of a cell is a rectangle
  // one pixel thin.
  auto ink = [&pic](int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += pic.At(x, y) == 15;
    return n;
  };
  for (int cell = 0; cell < 4; ++cell) {
    SCOPED_TRACE(cell);
    EXPECT_GT(ink(cell * 8, 0, 1, 8), 0) << "wide letters start in the first column";
    EXPECT_GT(ink(cell * 8 + 6, 0, 1, 8), 0) << "and end in the seventh";
    EXPECT_EQ(ink(cell * 8 + 7, 0, 1, 8), 0) << "the eighth column is the gap";
  }
  for (int cell = 0; cell < 13; ++cell) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(ink(cell * 8 + 7, 16, 1, 8), 0);
    EXPECT_EQ(ink(cell * 8, 16 + 7, 8, 1), 0) << "no descender";
    EXPECT_GT(ink(cell * 8, 16 + 6, 8, 1), 0) << "standing on the row above the bottom one";
  }
  for (int cell = 0; cell < 4; ++cell) EXPECT_GT(ink(cell * 8, 32 + 7, 8, 1), 0) << cell;
  int bar = 0;
  // Keeps the fullest row of the three cells; 24 means that one row runs through all of them
  // without a break.
  for (int y = 48; y < 56; ++y) bar = std::max(bar, ink(0, y, 24, 1));
  EXPECT_EQ(bar, 24) << "line-drawing glyphs join";
  std::vector<std::vector<int>> glyphs;
  for (int cell = 0; cell < 4; ++cell) {
    std::vector<int> g;
    for (int y = 64; y < 72; ++y)
      for (int x = cell * 8; x < cell * 8 + 8; ++x) g.push_back(pic.At(x, y));
    EXPECT_GT(ink(cell * 8, 64, 8, 8), 0) << cell;
    // The question mark is among the four glyphs, so a code that is merely drawn as one is caught
    // here.
    for (const auto& other : glyphs) EXPECT_NE(g, other) << cell << " is drawn as another glyph";
    glyphs.push_back(g);
  }
}

}  // namespace

// Line's points, worked by hand: along the longer axis every step one pixel,
// on the other axis the coordinate nearest the true line; where the true line
// passes exactly half-way between two pixels, the one nearer the end point.
// Each case starts at (320, 240) and gives its end and its points relative to it.
TEST(GraphLine, PointsNearestTheTrueLineTiesTowardTheEnd) {
  using P = std::pair<int, int>;
  struct Case {
    const char* what;
    P end;
    std::set<P> points;
  };
  const Case cases[] = {
      // One line in each octant, slope 2/5: no ties.
      {"octant 1", {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {"octant 2", {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {"octant 3", {-2, 5}, {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}, {-2, 5}}},
      {"octant 4", {-5, 2}, {{0, 0}, {-1, 0}, {-2, 1}, {-3, 1}, {-4, 2}, {-5, 2}}},
      {"octant 5", {-5, -2}, {{0, 0}, {-1, 0}, {-2, -1}, {-3, -1}, {-4, -2}, {-5, -2}}},
      {"octant 6", {-2, -5}, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}, {-2, -5}}},
      {"octant 7", {2, -5}, {{0, 0}, {0, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -5}}},
      {"octant 8", {5, -2}, {{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -2}, {5, -2}}},
      {"diagonal", {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"diagonal up left", {-3, -3}, {{0, 0}, {-1, -1}, {-2, -2}, {-3, -3}}},
      {"horizontal", {4, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"horizontal left", {-4, 0}, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}}},
      {"vertical", {0, 3}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"vertical up", {0, -3}, {{0, 0}, {0, -1}, {0, -2}, {0, -3}}},
      {"a point", {0, 0}, {{0, 0}}},
      // Ties, wider than tall: at x = 2 of (4, 1) the line is at y = 0.5.
      {"tie across", {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {"tie across, back", {-4, -1}, {{0, 0}, {-1, 0}, {-2, -1}, {-3, -1}, {-4, -1}}},
      {"ties across, slope 1/2", {6, 3}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {"ties across, slope -1/2", {-6, 3}, {{0, 0}, {-1, 1}, {-2, 1}, {-3, 2}, {-4, 2}, {-5, 3}, {-6, 3}}},
      // Ties, taller than wide.
      {"tie down", {1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"tie down, back", {-1, -4}, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-1, -4}}},
      {"ties down, slope 2", {3, 6}, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}}},
      {"ties up, slope -2", {3, -6}, {{0, 0}, {1, -1}, {1, -2}, {2, -3}, {2, -4}, {3, -5}, {3, -6}}},
  };
  for (const Case& c : cases) {
    const Picture pic = Draw([&c] {
      graph::SetColor(14);
      graph::Line(320, 240, 320 + c.end.first, 240 + c.end.second);
    });
    EXPECT_EQ(pic.Pixels(14, 320, 240), c.points) << c.what;
  }
}

// Edges and corner cases of the fills, the arc's angles and the single pixel,
// each against what the picture must show.
TEST(GraphFloodFill, AnEmptyScreenFillsToEveryEdgeFromACorner) {
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 479}}) {
    const Picture pic = Draw([x, y] {
      graph::SetFillStyle(graph::SolidFill, 4);
      graph::FloodFill(x, y, 15);
    });
    EXPECT_EQ(pic.Pixels(4).size(), 640u * 480) << x << "," << y;
  }
  // A wall across the screen but for its last column: the region below is
  // reached through that one pixel, the last of the rows above's runs.
  const Picture pic = Draw([] {
    graph::SetColor(15);
    graph::Line(0, 101, 638, 101);
    graph::SetFillStyle(graph::SolidFill, 4);
    graph::FloodFill(10, 50, 15);
  });
  EXPECT_EQ(pic.Pixels(4).size(), 640u * 480 - 639);
  EXPECT_EQ(pic.At(10, 300), 4);
}

TEST(GraphFillPoly, TooFewPointsAreAnErrorAndAVertexRowIsFilled) {
  int result = 0;
  Picture pic = Draw([&result] {
    const graph::PointType one[1] = {{10, 10}};
    graph::FillPoly(1, one);
    result = graph::GraphResult();
  });
  EXPECT_EQ(result, graph::grError);
  EXPECT_TRUE(pic.Pixels(0).size() == 640u * 480) << "nothing drawn";
  pic = Draw([&result] {
    graph::FillPoly(4, nullptr);
    result = graph::GraphResult();
  });
  EXPECT_EQ(result, graph::grError) << "no points";
  // A diamond: the row of its left and right corners, where one edge ends
  // and the next begins, is filled between them.
  pic = Draw([] {
    graph::SetFillStyle(graph::SolidFill, 7);
    graph::SetColor(15);
    const graph::PointType diamond[4] = {{100, 50}, {150, 100}, {100, 150}, {50, 100}};
    graph::FillPoly(4, diamond);
  });
  for (int x = 51; x < 150; ++x) EXPECT_EQ(pic.At(x, 100), 7) << x;
  EXPECT_EQ(pic.At(50, 100), 15);
  EXPECT_EQ(pic.At(150, 100), 15);
}

TEST(GraphArc, NegativeAngles) {
  // From 300 degrees through 0 to -90 (270): the top and the left of the circle too.
  const Picture pic = Draw([] { graph::Arc(320, 240, 300, -90, 95); });
  const auto arc = pic.Pixels(15, 320, 240);
  const Picture circle = Draw([] { graph::Circle(320, 240, 95); });
  int top = 0;
  for (auto [x, y] : circle.Pixels(15, 320, 240)) top = std::min(top, y);
  EXPECT_TRUE(arc.count({0, top})) << "90 degrees";
  EXPECT_TRUE(arc.count({-95, 0})) << "180 degrees";
  for (auto [x, y] : circle.Pixels(15, 320, 240)) {
    const double deg = std::atan2(static_cast<double>(y) / top, x / 95.0) * 180 / M_PI + 360;
    if (deg > 275 && deg < 295) {
      EXPECT_FALSE(arc.count({x, y})) << x << "," << y << ": between 270 and 300 degrees";
    }
  }
  // From -90 (270) to 0: the lower right quarter, 315 degrees in its middle.
  const auto quarter = Draw([] { graph::Arc(320, 240, -90, 0, 95); }).Pixels(15, 320, 240);
  int inside = 0;
  for (auto [x, y] : quarter) inside += x > 0 && y > 0;
  EXPECT_GT(inside, 50);
}

TEST(GraphFillEllipse, FlatEllipses) {
  // No height: one row, the fill's span and the two end points.
  Picture pic = Draw([] {
    graph::SetColor(1);
    graph::SetFillStyle(graph::SolidFill, 13);
    graph::FillEllipse(200, 100, 30, 0);
  });
  const Picture::Box b = pic.Extent([](int c) { return c != 0; });
  EXPECT_EQ(b.left, 170);
  EXPECT_EQ(b.right, 230);
  EXPECT_EQ(b.top, 100);
  EXPECT_EQ(b.bottom, 100);
  // Height 1: the rows above and below reach the curve at the centre only, so
  // they hold no more than one pixel of the fill.
  pic = Draw([] {
    graph::SetColor(1);
    graph::SetFillStyle(graph::SolidFill, 13);
    graph::FillEllipse(200, 100, 30, 1);
  });
  for (int y : {99, 101}) {
    int filled = 0;
    for (int x = 0; x < 640; ++x) filled += pic.At(x, y) == 13;
    EXPECT_LE(filled, 1) << y;
  }
  EXPECT_EQ(pic.At(229, 100), 13);
}

TEST(GraphPixel, PutPixelKeepsTheLowFourBits) {
  const Picture pic = Draw([] {
    graph::PutPixel(5, 5, 9);
    graph::PutPixel(6, 5, 0x1C);
  });
  EXPECT_EQ(pic.At(5, 5), 9);
  EXPECT_EQ(pic.At(6, 5), 12);
}

TEST(GraphTrace, DrawingCallsAreTraced) {
  const auto run = pc::testing::RunOnPc([] {
    int16_t driver = graph::Detect, mode = 0;
    graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
    graph::InitGraph(driver, mode, "");
    graph::Line(1, 2, 3, 4);
    graph::Arc(320, 240, 10, 20, 30);
    graph::FloodFill(5, 6, 7);
  });
  for (const char* line : {"graph Line(1,2,3,4)", "graph Arc(320,240,10,20,30)", "graph FloodFill(5,6,7)"})
    EXPECT_NE(run.trace.First(line), run.trace.npos) << line;
}
