// The screen as the monitor shows it: 4:3 place, scaling, 4:3 stretching.
#include <gtest/gtest.h>

#include <set>

#include "pc/monitor.h"

namespace pc {
namespace {

TEST(Monitor, LargestCentred4By3) {
  struct Case {
    int w, h;
    ViewRect want;
  } cases[] = {
      {1024, 768, {0, 0, 1024, 768}},     // exactly 4:3
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},     // tall: bars above and below
      {721, 540, {0, 0, 720, 540}},        // odd leftover pixel stays on the right
      {0, 600, {}},                        // minimised
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(Fit4By3(c.w, c.h), c.want);
  }
}

TEST(Monitor, PixelScalingTakesWholeMultiplesNearestTo4By3) {
  struct Case {
    int srcW, srcH, viewW, viewH;
    ViewRect want;
  } cases[] = {
      {640, 480, 1280, 960, {0, 0, 1280, 960}},     // 2 x 2 fills the view
      {720, 400, 1280, 960, {280, 80, 720, 800}},   // text: 1 x 2 (0.9:1) rather than 1 x 1 (1.8:1)
      {720, 400, 1024, 768, {152, 184, 720, 400}},  // 1 x 1
      {720, 400, 1440, 1080, {0, 140, 1440, 800}},  // 2 x 2
      {640, 200, 1280, 960, {0, 80, 1280, 800}},    // 2 x 4
      {640, 350, 1280, 960, {0, 130, 1280, 700}},   // 2 x 2
      {1024, 768, 1280, 960, {128, 96, 1024, 768}},  // 1 x 1
      {1024, 768, 800, 600, {0, 0, 800, 600}},      // smaller than the screen: all of the view
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " in " + std::to_string(c.viewW));
    EXPECT_EQ(PictureRect(Scale::Pixel, c.srcW, c.srcH, c.viewW, c.viewH), c.want);
    EXPECT_EQ(PictureRect(Scale::Sharp, c.srcW, c.srcH, c.viewW, c.viewH), (ViewRect{0, 0, c.viewW, c.viewH}));
  }
}

// Columns of one pixel alternating black and white.
Image Stripes(int w, int h) {
  Image im;
  im.width = w;
  im.height = h;
  im.palette = {Rgb6{0, 0, 0}, Rgb6{63, 63, 63}, Rgb6{0, 0, 42}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.index.push_back(static_cast<uint8_t>(x & 1));
  return im;
}

std::vector<uint32_t> Draw(const Image& im, Scale s, int w, int h) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEF);
  DrawScaled(im, s, w, h, out.data(), static_cast<size_t>(w));
  return out;
}

int Blended(const std::vector<uint32_t>& px) {
  int n = 0;
  for (uint32_t p : px) n += p != 0 && p != 0xFFFFFF;
  return n;
}

TEST(Monitor, SharpScalingBlendsOnlyAcrossPixelEdges) {
  const Image im = Stripes(16, 12);
  // Whole multiples: every output pixel is its source pixel, exactly.
  for (Scale s : {Scale::Sharp, Scale::Pixel, Scale::Smooth}) {
    const auto out = Draw(im, s, 48, 36);
    if (s == Scale::Smooth) {
      EXPECT_GT(Blended(out), 0);
      continue;
    }
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 48; ++x) ASSERT_EQ(out[static_cast<size_t>(y) * 48 + x], (x / 3) & 1 ? 0xFFFFFFu : 0u);
  }
  // 2.5 times: nearest twice over, and at most one blended pixel at each of
  // the 15 edges between columns, in every row; linear blends far more.
  const auto sharp = Draw(im, Scale::Sharp, 40, 30);
  const auto smooth = Draw(im, Scale::Smooth, 40, 30);
  EXPECT_LE(Blended(sharp), 15 * 30);
  EXPECT_GT(Blended(smooth), 2 * Blended(sharp));
  // Pixel: every pixel is ink or background, black around the picture.
  const auto pixel = Draw(im, Scale::Pixel, 40, 30);
  EXPECT_EQ(Blended(pixel), 0);
  EXPECT_EQ(pixel[0], 0u);
}

TEST(Monitor, TextGlyphsScaledByWholeMultiplesStayInkOrBackground) {
  Screen s;
  s.text.fill(static_cast<uint16_t>(' ' | 0x1E << 8));  // yellow on blue
  const std::string line = "Wachstumsende ÄÖÜ";
  for (size_t i = 0; i < line.size(); ++i) s.text[i] = static_cast<uint16_t>(static_cast<uint8_t>(line[i]) | 0x1E << 8);
  const Image im = RenderScreen(s);
  const ViewRect view = Fit4By3(1280, 1024);
  const auto out = Draw(im, Scale::Pixel, view.w, view.h);
  const std::set<uint32_t> allowed = {0u, Xrgb(kStandardColors[14]), Xrgb(kStandardColors[1])};
  std::set<uint32_t> seen(out.begin(), out.end());
  EXPECT_EQ(seen, allowed);
}

TEST(Monitor, StretchTo4By3RepeatsWholeRowsInOrder) {
  struct Case {
    int w, h, wantH;
  } cases[] = {{640, 350, 480}, {640, 200, 480}, {720, 400, 540}, {640, 480, 480}, {1024, 768, 768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    Image im;
    im.width = c.w;
    im.height = c.h;
    im.palette.assign(256, Rgb6{});
    for (int y = 0; y < c.h; ++y) im.index.insert(im.index.end(), static_cast<size_t>(c.w), static_cast<uint8_t>(y * 256 / c.h));
    const Image out = Stretch4By3(im);
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.wantH);
    int last = -1;
    std::set<int> rows;
    for (int y = 0; y < out.height; ++y) {
      const int r = out.index[static_cast<size_t>(y) * c.w];
      EXPECT_GE(r, last);
      last = r;
      rows.insert(r);
    }
    EXPECT_EQ(static_cast<int>(rows.size()), std::min(c.h, 256)) << "every row shows";
  }
}

}  // namespace
}  // namespace pc
