// World window: world coordinates (x right, y up) onto the graphics screen.
#include <cmath>

#include "pc/graph.h"
#include "unkraut/unkraut.h"

long double XScale = 0;
long double YScale = 0;
long double XOffset = 0;
long double YOffset = 0;
long double PixelWidth = 0;
long double PixelHeight = 0;

void SetWorldWindow(long double x1, long double y1, long double x2, long double y2,
                    int16_t maxX, int16_t maxY, long double aspectFactor) {
  // One world unit covers r times as many pixel columns as pixel rows.
  const long double r = aspectFactor;
  const long double w = x2 - x1;
  const long double h = y2 - y1;
  XScale = static_cast<long double>(maxX) / w;
  YScale = static_cast<long double>(maxY) * r / h;  // x scale at which the height fills
  if (YScale > XScale) {
    // The width is the limit: x1 on column 0, centred vertically.
    YScale = -XScale / r;
    YOffset = -y2 * YScale + (static_cast<long double>(maxY) + h * YScale) / 2.0f;
    XOffset = -x1 * XScale;
  } else {
    // The height is the limit: y2 on row 0, centred horizontally.
    XScale = YScale;
    XOffset = -x1 * XScale + (static_cast<long double>(maxX) - w * XScale) / 2.0f;
    YScale = -YScale / r;
    YOffset = -y2 * YScale;
  }
  PixelHeight = -1.0f / YScale;
  PixelWidth = 1.0f / XScale;
}

int16_t ScreenX(long double x) {
  const long double p = x * XScale + XOffset;
  return static_cast<int16_t>(static_cast<int32_t>(p + 0.5L));
}

int16_t ScreenY(long double y) {
  const long double q = y * YScale + YOffset;
  return static_cast<int16_t>(static_cast<int32_t>(std::lrint(q)));
}

void WorldLine(long double x1, long double y1, long double x2, long double y2) {
  const int sx1 = ScreenX(x1);
  const int sy1 = ScreenY(y1);
  const int sx2 = ScreenX(x2);
  const int sy2 = ScreenY(y2);
  graph::Line(sx1, sy1, sx2, sy2);
}

void DrawKnot(Knot K) {
  const int cx = ScreenX(K.X);
  const int cy = ScreenY(K.Y);
  const int remembered = graph::GetColor();
  graph::SetColor(K.OuterColor);
  graph::SetFillStyle(graph::SolidFill, graph::GetColor());
  graph::FillEllipse(cx, cy, static_cast<uint16_t>(K.Radius), static_cast<uint16_t>(K.Radius - 1));
  graph::SetColor(K.InnerColor);
  graph::SetFillStyle(graph::SolidFill, graph::GetColor());
  graph::FillEllipse(cx, cy, static_cast<uint16_t>(K.Radius - 1),
                     static_cast<uint16_t>(K.Radius - 2));
  graph::SetColor(remembered);
}
