// World window: world coordinates (x right, y up) onto the graphics screen.
#include "unkraut/unkraut.h"
#include "pc/runtime.h"

Extended XScale = 0;
Extended YScale = 0;
Extended XOffset = 0;
Extended YOffset = 0;
Extended PixelWidth = 0;
Extended PixelHeight = 0;
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(XScale, YScale, XOffset, YOffset, PixelWidth, PixelHeight);

void SetWorldWindow(Extended x1, Extended y1, Extended x2, Extended y2,
                    int16_t maxX, int16_t maxY, Extended aspectFactor) {
  // One world unit covers r times as many pixel columns as pixel rows.
  const Extended r = aspectFactor;
  const Extended w = x2 - x1;
  const Extended h = y2 - y1;
  XScale = Extended(maxX) / w;
  YScale = Extended(maxY) * r / h;  // x scale at which the height fills
  if (YScale > XScale) {
    // The width is the limit: x1 on column 0, centred vertically.
    YScale = -XScale / r;
    YOffset = -y2 * YScale + (Extended(maxY) + h * YScale) / 2.0f;
    XOffset = -x1 * XScale;
  } else {
    // The height is the limit: y2 on row 0, centred horizontally.
    XScale = YScale;
    XOffset = -x1 * XScale + (Extended(maxX) - w * XScale) / 2.0f;
    YScale = -YScale / r;
    YOffset = -y2 * YScale;
  }
  PixelHeight = -1.0f / YScale;
  PixelWidth = 1.0f / XScale;
}

int16_t ScreenX(Extended x) {
  const Extended p = x * XScale + XOffset;
  return static_cast<int16_t>(TruncToInt32(p + 0.5f));
}

int16_t ScreenY(Extended y) {
  const Extended q = y * YScale + YOffset;
  return static_cast<int16_t>(RoundToInt32(q));
}
