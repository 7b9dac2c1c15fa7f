// The ring emblem: three upper and two lower rings, each a band between two
// circles, flood-filled in its colour. Every lower ring is drawn over both its
// upper neighbours; one crossing of each is then redrawn in the upper ring's
// colour, so that each lower ring passes under one neighbour and over the other.
#include "ringe/ringe.h"

#include <cstdint>

#include "pc/crt.h"
#include "pc/graph.h"
#include "shared/graphics_startup.h"

namespace {

constexpr int16_t OuterRadius = 95;
constexpr int16_t InnerRadius = 79;
constexpr int16_t BandMiddle = 87;
constexpr int16_t UpperY = 120;
constexpr int16_t UpperX[3] = {98, 320, 542};
constexpr int16_t LowerX[2] = {209, 431};
constexpr uint8_t UpperColors[3] = {9, 0, 12};
constexpr uint8_t LowerColors[2] = {14, 10};
constexpr int16_t TitleColumn = 15;
constexpr int TitleSize = 7;
constexpr int TitleGap = 5;  // rows between the emblem and the title

// Vertical offsets on the screen follow the circles' vertical scale
// (Xasp / Yasp = 1 / AspectFactor), so the lower row and the seed of the
// restored lower-left crossing stay on the rings in every mode; at square
// pixels both are the plain offsets.
int16_t VerticalOffset(int16_t units) {
  return static_cast<int16_t>(TruncToInt32(Extended(static_cast<float>(units)) / AspectFactor));
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t fill, int16_t border) {
  graph::SetFillStyle(graph::SolidFill, fill);
  graph::SetColor(border);
  const graph::PointType corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  graph::FillPoly(4, corners);
}

void ColorCircle(int16_t x, int16_t y, int16_t r, int16_t color) {
  graph::SetColor(color);
  graph::Circle(x, y, static_cast<uint16_t>(r));
}

void ColorArc(int16_t x, int16_t y, int16_t r, int16_t color, int16_t startAngle, int16_t endAngle) {
  graph::SetColor(color);
  graph::Arc(x, y, startAngle, endAngle, static_cast<uint16_t>(r));
}

void ColorFill(int16_t x, int16_t y, int16_t fill, int16_t border) {
  graph::SetFillStyle(graph::SolidFill, fill);
  graph::FloodFill(x, y, border);
}

// Lowest and highest screen rows of the emblem.
int16_t LowerY() { return static_cast<int16_t>(UpperY + VerticalOffset(InnerRadius)); }
int16_t OuterRows() { return VerticalOffset(OuterRadius); }

}  // namespace

void DrawRings() {
  FillBox(0, 0, MaxX, MaxY, 7, 15);
  int16_t seedDrop = VerticalOffset(BandMiddle);
  int16_t lowerY = LowerY();

  for (int i = 0; i < 3; ++i) {
    int16_t x = UpperX[i];
    int16_t c = UpperColors[i];
    ColorCircle(x, UpperY, OuterRadius, c);
    ColorCircle(x, UpperY, InnerRadius, c);
    ColorFill(static_cast<int16_t>(x + BandMiddle), UpperY, c, c);
    if (i == 1) ColorFill(static_cast<int16_t>(x - BandMiddle), UpperY, c, c);
  }

  for (int k = 0; k < 2; ++k) {
    int16_t b = LowerX[k];
    int16_t d = LowerColors[k];
    int16_t xl = UpperX[k], cl = UpperColors[k];
    int16_t xr = UpperX[k + 1], cr = UpperColors[k + 1];
    ColorCircle(b, lowerY, OuterRadius, d);
    ColorCircle(b, lowerY, InnerRadius, d);
    ColorFill(static_cast<int16_t>(b + BandMiddle), lowerY, d, d);
    // Upper left neighbour on top again around its 3 o'clock crossing.
    ColorArc(xl, UpperY, OuterRadius, cl, 354, 12);
    ColorArc(xl, UpperY, InnerRadius, cl, 354, 12);
    ColorFill(static_cast<int16_t>(xl + BandMiddle), UpperY, cl, cl);
    // Upper right neighbour on top again at its lower-left crossing.
    ColorArc(xr, UpperY, OuterRadius, cr, 234, 270);
    ColorArc(xr, UpperY, InnerRadius, cr, 234, 270);
    ColorFill(static_cast<int16_t>(xr - 16), static_cast<int16_t>(UpperY + seedDrop), cr, cr);
  }
}

void DrawTitle() {
  graph::SetColor(15);
  graph::SetTextStyle(TitleFont, graph::HorizDir, TitleSize);
  const char* title = "QUARVEL '94";
  // Below the emblem: at five eighths of the screen's height, or lower where
  // the rings reach further down. A screen too short for that (640 x 200)
  // gets the title above the emblem instead.
  int height = graph::TextHeight(title);
  int row = TruncToInt32(Extended(MaxY) * 0.625f);
  int emblemBottom = LowerY() + OuterRows();
  if (row < emblemBottom + TitleGap) row = emblemBottom + TitleGap;
  if (row + height > MaxY + 1) {
    row = UpperY - OuterRows() - TitleGap - height;
    if (row < 0) row = 0;
  }
  graph::OutTextXY(TitleColumn, row, title);
}

void RingeMain() {
  OpenGraphics();
  DrawRings();
  DrawTitle();
  crt::ReadKey();
}
