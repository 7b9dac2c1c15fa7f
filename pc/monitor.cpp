// Scaling the screen's picture the way the monitor shows it.
#include "pc/monitor.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

// Where one output pixel takes its colour from along one axis: source pixels
// a and b, and b's weight (0 to 256).
struct Tap {
  int a = 0, b = 0;
  uint32_t w = 0;
};

std::vector<Tap> Taps(Scale scale, int src, int dst) {
  std::vector<Tap> taps(static_cast<size_t>(dst));
  if (scale == Scale::Pixel) {
    for (int o = 0; o < dst; ++o) {
      const int s = static_cast<int>(static_cast<long long>(o) * src / dst);
      taps[static_cast<size_t>(o)] = {s, s, 0};
    }
    return taps;
  }
  if (scale == Scale::Sharp && dst >= src) {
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

ViewRect PictureRect(Scale scale, int srcW, int srcH, int viewW, int viewH) {
  if (scale != Scale::Pixel || srcW <= 0 || srcH <= 0) return {0, 0, viewW, viewH};
  const int across = viewW / srcW, down = viewH / srcH;
  if (across == 0 || down == 0) return {0, 0, viewW, viewH};  // smaller than the screen
  // Of the pairs of whole multiples, the largest whose shape is within 1.5
  // of 4:3 (text at 1 x 2 is 0.9:1 and at 1 x 1 1.8:1: the larger is taken);
  // failing that, the one nearest to 4:3.
  const double tolerance = std::log(1.5);
  int bestA = 1, bestB = 1;
  double bestErr = 1e9;
  long long bestArea = -1;
  for (int a = 1; a <= across; ++a) {
    for (int b = 1; b <= down; ++b) {
      const double err = std::fabs(std::log(static_cast<double>(a) * srcW * 3 / (4.0 * b * srcH)));
      const long long area = static_cast<long long>(a) * b;
      const bool fits = err <= tolerance + 1e-12, bestFits = bestErr <= tolerance + 1e-12;
      bool better;
      if (fits != bestFits) better = fits;
      else if (fits) better = area > bestArea || (area == bestArea && err < bestErr);
      else better = err < bestErr;
      if (better) bestA = a, bestB = b, bestErr = err, bestArea = area;
    }
  }
  const int w = bestA * srcW, h = bestB * srcH;
  return {(viewW - w) / 2, (viewH - h) / 2, w, h};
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
  for (int y = 0; y < r.h; ++y) {
    const Tap& t = down[static_cast<size_t>(y)];
    uint32_t* o = out + static_cast<size_t>(r.y + y) * pitch + r.x;
    const uint32_t* a = row(t.a);
    if (t.w == 0) {
      std::copy(a, a + r.w, o);
      continue;
    }
    // Keep a's slot: the next fill goes to the other one.
    next = rowOf[0] == t.a ? 1 : 0;
    const uint32_t* b = row(t.b);
    for (int x = 0; x < r.w; ++x) o[x] = Mix(a[x], b[x], t.w);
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
