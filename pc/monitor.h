// The screen as a monitor shows it: every mode at 4:3, scaled to the size
// of a window (or a video frame) in true colour. Plain code over an image,
// shared by every host that shows the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/config.h"
#include "pc/render.h"

namespace pc {

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ViewRect&) const = default;
};

// The largest 4:3 rectangle in width x height, centred, black bars on the
// sides that are left over.
ViewRect Fit4By3(int width, int height);

// The picture's place inside a 4:3 view of viewW x viewH: all of it, except
// for Scale::Pixel, which takes whole multiples of the screen's pixels
// (across and down each their own, the pair nearest to 4:3 of those that are
// largest) and leaves black around.
ViewRect PictureRect(Scale scale, int srcW, int srcH, int viewW, int viewH);

// One colour register's 6-bit components as 0x00RRGGBB, each widened to
// eight bits as 4v + v / 16.
inline uint32_t Xrgb(const Rgb6& c) {
  return static_cast<uint32_t>(Widen6(c[0])) << 16 | static_cast<uint32_t>(Widen6(c[1])) << 8 |
         Widen6(c[2]);
}

// Draws image into out (w x h pixels of 0x00RRGGBB, pitch pixels from one
// row to the next), filling all of it: the picture per PictureRect, black
// around it. Sharp: each output pixel the share of the screen pixels it
// covers, so that whole multiples are nearest neighbour and only the pixels
// on the edges between screen pixels blend (the remaining fraction);
// Pixel: whole multiples only; Smooth: linear throughout.
void DrawScaled(const Image& image, Scale scale, int w, int h, uint32_t* out, size_t pitch);

// The 4:3 picture the monitor shows, still indexed: 640 x 350 and 640 x 200
// stretched to 640 x 480, text mode to 720 x 540, by repeating rows (and
// columns) nearest to each place.
Image Stretch4By3(const Image& image);

}  // namespace pc
