// The EGA/VGA driver image: its table of 16-colour modes, in the format that
// RegisterBGIdriver checks (bytes summing to 0 modulo 256).
#include "pc/graph.h"

namespace graph {

namespace {
constexpr unsigned char Lo(int v) { return static_cast<unsigned char>(v & 0xFF); }
constexpr unsigned char Hi(int v) { return static_cast<unsigned char>(v >> 8 & 0xFF); }
constexpr int kSize = 16 + 3 * 8;
constexpr unsigned char kBody[kSize - 1] = {
    'Q', 'D', 'R', 'V', 'E', 'G', 'A', 'V', 'G', 'A', 0, 0, Lo(kSize), Hi(kSize), 3,
    // checksum byte follows the header (index 15)
};
}  // namespace

// BIOS mode, 0, largest column, largest row, Xasp (Yasp is 10000 throughout).
#define QMODE(bios, mx, my, xasp) bios, 0, Lo(mx), Hi(mx), Lo(my), Hi(my), Lo(xasp), Hi(xasp)
#define QSUM8(bios, mx, my, xasp) \
  ((bios) + Lo(mx) + Hi(mx) + Lo(my) + Hi(my) + Lo(xasp) + Hi(xasp))

namespace {
constexpr int kModesSum = QSUM8(0x0E, 639, 199, 4500) + QSUM8(0x10, 639, 349, 7750) +
                          QSUM8(0x12, 639, 479, 10000);
constexpr int HeadSum() {
  int sum = 0;
  for (int i = 0; i < 15; ++i) sum += kBody[i];
  return sum;
}
constexpr unsigned char kCheck = static_cast<unsigned char>((256 - (HeadSum() + kModesSum) % 256) % 256);
}  // namespace

const unsigned char EgaVgaDriverImage[kSize] = {
    'Q', 'D', 'R', 'V', 'E', 'G', 'A', 'V', 'G', 'A', 0, 0, Lo(kSize), Hi(kSize), 3, kCheck,
    QMODE(0x0E, 639, 199, 4500),
    QMODE(0x10, 639, 349, 7750),
    QMODE(0x12, 639, 479, 10000),
};

#undef QMODE
#undef QSUM8

const unsigned char BoldFontImage[] = {
#include "pc/graph/fonts/bold_font.inc"
};

}  // namespace graph
