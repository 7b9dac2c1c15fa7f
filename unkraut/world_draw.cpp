// The world's drawing primitives: world lines and knots through the graphics
// library, at the screen points of the world window.
#include "pc/graph.h"
#include "unkraut/unkraut.h"

void WorldLine(Extended x1, Extended y1, Extended x2, Extended y2) {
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
