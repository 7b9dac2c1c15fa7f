// The screen as a monitor shows it: every mode at 4:3, scaled to the size
// of a window (or a video frame) in true colour. Plain code over an image,
// shared by every host that shows the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/render.h"

namespace pc {

// How a window or a video scales the screen (see DrawScaled).
enum class Scale { Sharp, Pixel, Smooth, Crt };

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ViewRect&) const = default;
};

// The largest 4:3 rectangle in width x height, centred, black bars on the
// sides that are left over.
ViewRect Fit4By3(int width, int height);

// The picture's place in an output area of areaW x areaH: the largest 4:3
// rectangle, centred (Fit4By3). Scale::Pixel instead takes whole factors of
// the screen's pixels, across and down each their own: of the pairs that fit
// the area and keep the picture within 4 % of 4:3, the largest, centred with
// black around; where no pair fits, the 4:3 rectangle as for Scale::Sharp.
ViewRect PictureRect(Scale scale, int srcW, int srcH, int areaW, int areaH);

// Crt's scanlines: for each of the h output rows a picture of lines screen
// rows is drawn in, how much darker it is (0 to 256, a dark colour's share
// taken away; bright colours lose half as much, as a brighter beam draws a
// wider line). The beam's profile (brightest a quarter of a line below the
// line's top, darkest between lines) averaged over each output row, faded out
// where a line has fewer than 2.5 output rows, down to none at 1.25, where
// whole scanlines cannot be drawn.
std::vector<uint32_t> ScanlineShade(int lines, int h);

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
// Pixel: as sharp, at whole multiples where they fit; Smooth: linear
// throughout; Crt: sharp, with the scanlines of ScanlineShade.
void DrawScaled(const Image& image, Scale scale, int w, int h, uint32_t* out, size_t pitch);

// The 4:3 picture the monitor shows, still indexed: 640 x 350 and 640 x 200
// stretched to 640 x 480, text mode to 720 x 540, by repeating rows (and
// columns) nearest to each place.
Image Stretch4By3(const Image& image);

}  // namespace pc
