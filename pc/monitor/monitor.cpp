// Scaling the screen's picture the way the monitor shows it.
#include "pc/monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pc {
namespace {

// Where one output pixel takes its colour from along one axis: source pixels
// a and b, and b's weight (0 to 256).
struct Tap {
  int a = 0, b = 0;
  uint32_t w = 0;
};

// Sharp taps (also for Pixel, whose whole multiples they draw as nearest
// neighbour, and for Crt) or linear ones (Smooth).
std::vector<Tap> Taps(Scale scale, int src, int dst) {
  std::vector<Tap> taps(static_cast<size_t>(dst));
  if (scale != Scale::Smooth && dst >= src) {
    // Each output pixel takes the source pixels it covers, by the share it
    // covers of each: at whole multiples that is one pixel (nearest), and
    // otherwise only a pixel that straddles an edge between two is a blend.
    for (int o = 0; o < dst; ++o) {
      const long long l = static_cast<long long>(o) * src, r = l + src;  // in 1/dst source pixels
      const int a = static_cast<int>(l / dst);
      const long long edge = static_cast<long long>(a + 1) * dst;
      Tap t{a, a, 0};
      if (edge < r && a + 1 < src)
        t = {a, a + 1, static_cast<uint32_t>((r - edge) * 256 / src)};
      taps[static_cast<size_t>(o)] = t;
    }
    return taps;
  }
  // Linear between the two nearest source pixels (smooth, and any scaling
  // down, where whole multiples do not exist).
  for (int o = 0; o < dst; ++o) {
    const double p = (o + 0.5) * src / dst - 0.5;
    int i = static_cast<int>(std::floor(p));
    double f = p - i;
    if (i < 0) i = 0, f = 0;
    if (i >= src - 1) i = src - 1, f = 0;
    Tap t{i, std::min(i + 1, src - 1), static_cast<uint32_t>(std::lround(f * 256))};
    if (t.a == t.b || t.w == 0) t = {t.a, t.a, 0};
    if (t.w == 256) t = {t.b, t.b, 0};
    taps[static_cast<size_t>(o)] = t;
  }
  return taps;
}

// p and q mixed, q with weight w of 256, each channel on its own.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) {
  if (w == 0) return p;
  const uint32_t v = 256 - w;
  const uint32_t rb = (((p & 0xFF00FF) * v + (q & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((p & 0x00FF00) * v + (q & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

// A row darkened by shade (of 256) where it is dark, by half as much where
// it is bright: each pixel keeps 256 - shade * (1 - l / 510) of 256, l its
// brightest channel. Scaled rows come in runs of one colour: the last one
// done is kept.
void Darken(uint32_t* px, int n, uint32_t shade) {
  const uint32_t base = 256 - shade, slope = (shade << 16) / 510;
  uint32_t last = 0, done = 0;  // black stays black
  for (int x = 0; x < n; ++x) {
    const uint32_t p = px[x];
    if (p != last) {
      const uint32_t l = std::max(std::max(p >> 16 & 0xFF, p >> 8 & 0xFF), p & 0xFF);
      const uint32_t k = base + (l * slope >> 16);
      last = p;
      done = (((p & 0xFF00FF) * k >> 8) & 0xFF00FF) | (((p & 0x00FF00) * k >> 8) & 0x00FF00);
    }
    px[x] = done;
  }
}

}  // namespace

ViewRect Fit4By3(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  if (static_cast<long long>(width) * 3 > static_cast<long long>(height) * 4) {
    int w = static_cast<int>(static_cast<long long>(height) * 4 / 3);
    return {(width - w) / 2, 0, w, height};
  }
  int h = static_cast<int>(static_cast<long long>(width) * 3 / 4);
  return {0, (height - h) / 2, width, h};
}

ViewRect PictureRect(Scale scale, int srcW, int srcH, int areaW, int areaH) {
  const ViewRect view = Fit4By3(areaW, areaH);
  if (scale != Scale::Pixel || srcW <= 0 || srcH <= 0 || areaW <= 0 || areaH <= 0) return view;
  // The picture's shape over 4:3 is num / den; within 4 % means
  // 0.96 <= num / den <= 1.04, in whole numbers.
  int bestA = 0, bestB = 0;
  long long bestArea = 0, bestNum = 0, bestDen = 1;
  for (int a = 1; a <= areaW / srcW; ++a) {
    for (int b = 1; b <= areaH / srcH; ++b) {
      const long long num = 3LL * a * srcW, den = 4LL * b * srcH;
      if (100 * num < 96 * den || 100 * num > 104 * den) continue;
      const long long area = static_cast<long long>(a) * srcW * b * srcH;
      // Of two as large, the one nearer to 4:3: |num/den - 1| compared crosswise.
      const bool nearer = std::llabs(num - den) * bestDen < std::llabs(bestNum - bestDen) * den;
      if (area > bestArea || (area == bestArea && nearer))
        bestA = a, bestB = b, bestArea = area, bestNum = num, bestDen = den;
    }
  }
  if (bestA == 0) return view;  // no pair fits: drawn as sharp
  const int w = bestA * srcW, h = bestB * srcH;
  return {(areaW - w) / 2, (areaH - h) / 2, w, h};
}

std::vector<uint32_t> ScanlineShade(int lines, int h) {
  std::vector<uint32_t> shade(static_cast<size_t>(std::max(h, 0)), 0);
  if (lines <= 0 || h <= 0) return shade;
  const double rowsPerLine = static_cast<double>(h) / lines;
  const double strength = std::clamp((rowsPerLine - 1.25) / 1.25, 0.0, 1.0);
  if (strength == 0) return shade;
  // A line's darkening across it, kDepth times (2q - 1)^2 at q from 0 to 1:
  // the beam's middle a quarter of a line below the line's top, so that at
  // two output rows a line one row is the beam and the next the gap. G
  // integrates (2q - 1)^2 over x lines from the top of the picture.
  constexpr double kDepth = 0.6;
  auto G = [](double x) {
    x += 0.25;
    const double whole = std::floor(x), t = 2 * (x - whole) - 1;
    return whole / 3 + (t * t * t + 1) / 6;
  };
  for (int y = 0; y < h; ++y) {
    const double top = y / rowsPerLine, bottom = (y + 1) / rowsPerLine;
    const double mean = (G(bottom) - G(top)) / (bottom - top);
    shade[static_cast<size_t>(y)] = static_cast<uint32_t>(std::lround(256 * kDepth * strength * mean));
  }
  return shade;
}

void DrawScaled(const Image& image, Scale scale, int w, int h, uint32_t* out, size_t pitch) {
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) std::fill(out + static_cast<size_t>(y) * pitch, out + static_cast<size_t>(y) * pitch + w, 0u);
  if (image.width <= 0 || image.height <= 0 || image.palette.empty()) return;
  const ViewRect r = PictureRect(scale, image.width, image.height, w, h);
  uint32_t lut[256];
  for (size_t i = 0; i < 256; ++i) lut[i] = Xrgb(image.palette[i % image.palette.size()]);
  const std::vector<Tap> across = Taps(scale, image.width, r.w);
  const std::vector<Tap> down = Taps(scale, image.height, r.h);

  // Source rows scaled across, the last two kept (each output row needs at
  // most two, and consecutive rows share them).
  std::vector<uint32_t> rows[2] = {std::vector<uint32_t>(static_cast<size_t>(r.w)),
                                   std::vector<uint32_t>(static_cast<size_t>(r.w))};
  int rowOf[2] = {-1, -1};
  int next = 0;
  auto row = [&](int sy) -> const uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (rowOf[i] == sy) return rows[i].data();
    // Replace the one the current output row does not need.
    const int slot = next;
    next ^= 1;
    const uint8_t* src = image.index.data() + static_cast<size_t>(sy) * image.width;
    uint32_t* dst = rows[slot].data();
    for (int x = 0; x < r.w; ++x) {
      const Tap& t = across[static_cast<size_t>(x)];
      dst[x] = Mix(lut[src[t.a]], lut[src[t.b]], t.w);
    }
    rowOf[slot] = sy;
    return dst;
  };
  const std::vector<uint32_t> shade =
      scale == Scale::Crt ? ScanlineShade(image.height, r.h) : std::vector<uint32_t>();
  for (int y = 0; y < r.h; ++y) {
    const Tap& t = down[static_cast<size_t>(y)];
    uint32_t* o = out + static_cast<size_t>(r.y + y) * pitch + r.x;
    const uint32_t* a = row(t.a);
    if (t.w == 0) {
      std::copy(a, a + r.w, o);
    } else {
      // Keep a's slot: the next fill goes to the other one.
      next = rowOf[0] == t.a ? 1 : 0;
      const uint32_t* b = row(t.b);
      for (int x = 0; x < r.w; ++x) o[x] = Mix(a[x], b[x], t.w);
    }
    if (!shade.empty() && shade[static_cast<size_t>(y)] != 0) Darken(o, r.w, shade[static_cast<size_t>(y)]);
  }
}

Image Stretch4By3(const Image& image) {
  const int height = image.width * 3 / 4;
  if (image.height <= 0 || image.height == height) return image;
  Image out;
  out.width = image.width;
  out.height = height;
  out.palette = image.palette;
  out.index.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>((2LL * y + 1) * image.height / (2LL * height));
    std::copy_n(image.index.begin() + static_cast<long>(sy) * image.width, image.width,
                out.index.begin() + static_cast<long>(y) * out.width);
  }
  return out;
}

}  // namespace pc
