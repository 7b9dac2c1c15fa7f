// The adapter's fixed colour tables.
#include "pc/screen.h"

namespace pc {
namespace {

constexpr std::array<Rgb6, 16> kStandard = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42},
    {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// The power-on 256-colour table: the 16 standard colours, 16 greys, nine
// blocks of 24 hues (high, medium, low intensity, each at three saturations),
// then 8 blacks.
constexpr std::array<Rgb6, 256> MakeDefaultDac() {
  std::array<Rgb6, 256> dac{};
  for (int i = 0; i < 16; ++i) dac[i] = kStandard[i];
  constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  // Round the colour wheel: blue -> magenta -> red -> yellow -> green -> cyan -> blue,
  // as level numbers of red, green, blue.
  constexpr uint8_t kWheel[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
  };
  int n = 32;
  for (const auto& lv : kLevels)
    for (const auto& w : kWheel) dac[n++] = {lv[w[0]], lv[w[1]], lv[w[2]]};
  // 248..255 stay black.
  return dac;
}

}  // namespace

const std::array<Rgb6, 16> kStandardColors = kStandard;
const std::array<Rgb6, 256> kDefaultDac = MakeDefaultDac();

}  // namespace pc
