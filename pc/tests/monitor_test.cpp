// The screen as the monitor shows it: 4:3 place, scaling, 4:3 stretching.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(Monitor, PixelScalingTakesWholeFactorsThatKeep4By3) {
  // Modes x window sizes. Each mode's factor pair must keep the picture
  // within 4 % of 4:3 and fit the window; where none does, the picture
  // takes the window's 4:3 rectangle as sharp scaling does.
  struct Case {
    int srcW, srcH, areaW, areaH;
    ViewRect want;
  } cases[] = {
      {640, 480, 1024, 768, {192, 144, 640, 480}},     // 1 x 1
      {640, 480, 1280, 1024, {0, 32, 1280, 960}},      // 2 x 2
      {640, 480, 3840, 2160, {640, 120, 2560, 1920}},  // 4 x 4
      {1024, 768, 1280, 1024, {128, 128, 1024, 768}},  // 1 x 1
      {1024, 768, 3840, 2160, {896, 312, 2048, 1536}},  // 2 x 2
      {640, 350, 1920, 1440, {0, 20, 1920, 1400}},     // 3 x 4 (1.37); 2 x 2 would be 1.83, 2 x 3 1.22
      {640, 350, 1920, 1080, {240, 0, 1440, 1080}},    // 3 x 4 does not fit: sharp
      {640, 350, 1280, 1024, {0, 32, 1280, 960}},      // sharp
      {640, 200, 1280, 1024, {0, 12, 1280, 1000}},     // 2 x 5 (1.28, 4 % exactly), taller than 4:3 fits the window
      {640, 200, 2560, 1440, {320, 20, 1920, 1400}},   // 3 x 7 (1.37), larger than 2 x 5
      {640, 200, 1024, 768, {0, 0, 1024, 768}},        // 1 x 2 would be 1.6: sharp
      {720, 400, 3840, 2160, {840, 280, 2160, 1600}},  // text 3 x 4 (1.35)
      {720, 400, 1920, 1440, {0, 0, 1920, 1440}},      // text: 1 x 2 (0.9) and 2 x 3 (1.2) are too far off: sharp
      {720, 400, 1280, 1024, {0, 32, 1280, 960}},      // sharp
      {1024, 768, 800, 600, {0, 0, 800, 600}},         // smaller than the screen: sharp
      {640, 480, 0, 600, {}},                          // minimised
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " in " + std::to_string(c.areaW) + "x" +
                 std::to_string(c.areaH));
    EXPECT_EQ(PictureRect(Scale::Pixel, c.srcW, c.srcH, c.areaW, c.areaH), c.want);
    for (Scale s : {Scale::Sharp, Scale::Smooth, Scale::Crt})
      EXPECT_EQ(PictureRect(s, c.srcW, c.srcH, c.areaW, c.areaH), Fit4By3(c.areaW, c.areaH));
  }
}

TEST(Monitor, ScanlinesFollowTheScreensLines) {
  // Lines x output rows: whole rows per line repeat the line's shading, the
  // beam (a quarter of a line down) lightest, the gap between lines (three
  // quarters down) darkest; too few rows per line fade the lines out rather
  // than beat against the output rows.
  struct Case {
    int lines, h;
    int period;       // rows per line where whole, else 0
    double meanShade;  // the average darkening, of 256
  } cases[] = {
      {400, 1200, 3, 256 * 0.6 / 3},  // three rows a line: full depth
      {200, 1000, 5, 256 * 0.6 / 3},
      {350, 1400, 4, 256 * 0.6 / 3},
      {480, 960, 2, 256 * 0.6 / 3 * 0.6},   // two rows a line: faded to 0.6
      {400, 768, 0, 256 * 0.6 / 3 * 0.536},  // 1.92 rows a line
      {768, 768, 1, 0},                     // one row a line: none
      {768, 600, 0, 0},                     // scaled down: none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines in " + std::to_string(c.h));
    const std::vector<uint32_t> shade = ScanlineShade(c.lines, c.h);
    ASSERT_EQ(shade.size(), static_cast<size_t>(c.h));
    double sum = 0;
    for (uint32_t v : shade) sum += v;
    EXPECT_NEAR(sum / c.h, c.meanShade, 1.0);
    if (c.period >= 2) {
      for (int y = c.period; y < c.h; ++y) ASSERT_EQ(shade[y], shade[y - c.period]) << y;
      const uint32_t beam = shade[c.period / 4], gap = shade[c.period * 3 / 4];
      EXPECT_EQ(beam, *std::min_element(shade.begin(), shade.begin() + c.period));
      EXPECT_EQ(gap, *std::max_element(shade.begin(), shade.begin() + c.period));
      EXPECT_GT(gap, 3 * beam + 20);
    }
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

// Sharp at a factor that is not whole, on frames small enough to work by
// hand: each output pixel is the mean of the screen pixels it covers, by the
// share of it that each covers. The weights are in 256ths, rounded down, so
// a channel may be one below the exact share.
TEST(Monitor, SharpBlendsByTheShareOfEachScreenPixelCovered) {
  struct Case {
    const char* what;
    int w, h;                     // the screen
    std::vector<uint8_t> index;   // 0 black, 1 white
    int outW, outH;               // the output (a 4:3 area, all picture)
    std::vector<uint32_t> grey;   // the exact grey of each output pixel, 0 to 255
  };
  const Case cases[] = {
      // 3 columns into 4: output column 1 covers screen columns 0.75 to 1.5,
      // a quarter of a column of white and a half of black: 1/3 white, 85;
      // column 2 covers 1.5 to 2.25, a half of black and a quarter of white: 85.
      {"3 across into 4", 3, 3, {1, 0, 1, 1, 0, 1, 1, 0, 1}, 4, 3,
       {255, 85, 85, 255, 255, 85, 85, 255, 255, 85, 85, 255}},
      // 2 rows into 3: output row 1 covers rows 2/3 to 4/3, half each: 127.5.
      {"2 down into 3", 2, 2, {0, 0, 1, 1}, 4, 3, {0, 0, 0, 0, 128, 128, 128, 128, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image im;
    im.width = c.w;
    im.height = c.h;
    im.palette = {Rgb6{0, 0, 0}, Rgb6{63, 63, 63}};
    im.index = c.index;
    const auto out = Draw(im, Scale::Sharp, c.outW, c.outH);
    ASSERT_EQ(out.size(), c.grey.size());
    for (size_t i = 0; i < out.size(); ++i)
      for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>(out[i] >> shift & 0xFF), want = static_cast<int>(c.grey[i]);
        EXPECT_TRUE(got == want || got == want - 1) << "pixel " << i << ": " << got << " for " << want;
      }
  }
}

TEST(Monitor, CrtIsSharpWithDarkGapsBetweenLinesWhereDarkMore) {
  // Blue and white columns, 4 x each way: each screen row becomes four
  // output rows, the upper two (the beam) nearly as sharp draws them, the
  // lower two (the gap) much darker, blue by a larger share than white.
  Image im = Stripes(16, 12);
  for (size_t i = 0; i < im.index.size(); i += 2) im.index[i] = 2;
  const auto sharp = Draw(im, Scale::Sharp, 64, 48);
  const auto crt = Draw(im, Scale::Crt, 64, 48);
  auto kept = [&](int x, int y) {  // the share of the blue channel crt keeps
    const size_t i = static_cast<size_t>(y) * 64 + x;
    return static_cast<double>(crt[i] & 0xFF) / (sharp[i] & 0xFF);
  };
  for (int y = 0; y < 48; y += 4) {
    SCOPED_TRACE(y);
    for (int x : {0, 4}) {  // blue, white
      EXPECT_GT(kept(x, y), 0.93);
      EXPECT_EQ(crt[static_cast<size_t>(y) * 64 + x], crt[static_cast<size_t>(y + 1) * 64 + x]);
      EXPECT_LT(kept(x, y + 2), 0.85);
      EXPECT_EQ(crt[static_cast<size_t>(y + 2) * 64 + x], crt[static_cast<size_t>(y + 3) * 64 + x]);
    }
    EXPECT_LT(kept(0, y + 2), kept(4, y + 2) - 0.04) << "white keeps more of itself";
  }
  // At one output row a line there are no scanlines to draw: as sharp.
  EXPECT_EQ(Draw(im, Scale::Crt, 16, 12), Draw(im, Scale::Sharp, 16, 12));
}

TEST(Monitor, TextGlyphsScaledByWholeMultiplesStayInkOrBackground) {
  Screen s;
  s.text.fill(static_cast<uint16_t>(' ' | 0x1E << 8));  // yellow on blue
  const std::string line = "Wachstumsende ÄÖÜ";
  for (size_t i = 0; i < line.size(); ++i) s.text[i] = static_cast<uint16_t>(static_cast<uint8_t>(line[i]) | 0x1E << 8);
  const Image im = RenderScreen(s);
  const auto out = Draw(im, Scale::Pixel, 2200, 1650);  // 3 x 4, black around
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

// The 4:3 stretch takes for each output row the screen row under its centre:
// row y of H' rows shows row floor((y + 1/2) * H / H'). By hand, for a few rows:
//   350 -> 480: (2y + 1) * 35 / 96: y = 1: 105/96 = 1.09; y = 4: 315/96 = 3.28;
//     y = 5: 385/96 = 4.01; y = 100: 7035/96 = 73.28; y = 477: 33425/96 = 348.18;
//     y = 479: 33565/96 = 349.64.
//   200 -> 480: (2y + 1) * 5 / 24: y = 1: 0.63; y = 2: 1.04; y = 4: 1.88;
//     y = 5: 2.29; y = 479: 199.79.
//   400 -> 540: (2y + 1) * 10 / 27: y = 1: 1.11; y = 4: 3.33; y = 240: 178.15;
//     y = 479: 355.19; y = 539: 399.63.
TEST(Monitor, StretchTo4By3TakesTheRowUnderEachRowsCentre) {
  struct Case {
    int h, wantH;
    std::vector<std::pair<int, int>> rows;  // output row, screen row
  } cases[] = {
      {350, 480, {{0, 0}, {1, 1}, {4, 3}, {5, 4}, {100, 73}, {477, 348}, {479, 349}}},
      {200, 480, {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {479, 199}}},
      {400, 540, {{0, 0}, {1, 1}, {4, 3}, {240, 178}, {479, 355}, {539, 399}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    const int w = c.h == 400 ? 720 : 640;
    Image im;
    im.width = w;
    im.height = c.h;
    im.palette.assign(256, Rgb6{});
    im.index.assign(static_cast<size_t>(w) * c.h, 0);
    for (int y = 0; y < c.h; ++y) {  // the row's number in its first two pixels
      im.index[static_cast<size_t>(y) * w] = static_cast<uint8_t>(y & 0xFF);
      im.index[static_cast<size_t>(y) * w + 1] = static_cast<uint8_t>(y >> 8);
    }
    const Image out = Stretch4By3(im);
    ASSERT_EQ(out.height, c.wantH);
    for (auto [y, row] : c.rows) {
      const size_t at = static_cast<size_t>(y) * w;
      EXPECT_EQ(out.index[at] | out.index[at + 1] << 8, row) << "output row " << y;
    }
  }
}

}  // namespace
}  // namespace pc
