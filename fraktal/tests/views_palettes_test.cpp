#include <gtest/gtest.h>

#include <cstring>

#include "fraktal/fraktal.h"

namespace {

TEST(SelectView, DefaultForZeroAndAboveTheTable) {
  for (int n : {0, 32, 255}) {
    SelectView(static_cast<uint8_t>(n));
    EXPECT_EQ(CurrentView.XLeft, -2.0L) << n;
    EXPECT_EQ(CurrentView.YTop, 1.0L) << n;
    EXPECT_EQ(CurrentView.Width, 2.9L) << n;
    EXPECT_EQ(CurrentView.Height, 2.0L) << n;
    EXPECT_EQ(CurrentView.BailOut, 4.0L) << n;
    EXPECT_EQ(CurrentView.MaxIter, 3072) << n;
  }
}

TEST(SelectView, TableRows) {
  struct Row {
    int n;
    long double xLeft, yBottom, width, height, bailOut;
    int maxIter;
  };
  const Row rows[] = {
      {1, -0.74089L, 0.1130089L, 0.0014L, 0.005L, 5, 512},
      {2, -0.7454255L, 0.1139789L, 0.006L, 0.006L, 3, 256},
      {4, -0.73084439890625L, -0.16073268207769L, 5.7291667e-10L, 4.296875e-10L, 4, 1536},
      {19, -0.78L, 0.12L, 0.01L, 0.0075L, 4, 17152},
      {27, -1.42L, -0.005L, 0.18L, 0.135L, 4, 64},
      {31, -1.37006L, 0.00727L, 0.00048L, 0.00036L, 4, 512},
  };
  for (const Row& r : rows) {
    SelectView(static_cast<uint8_t>(r.n));
    EXPECT_EQ(CurrentView.XLeft, r.xLeft) << r.n;
    // The top edge is one extended addition of bottom and height.
    volatile long double bottom = r.yBottom, height = r.height;
    EXPECT_EQ(CurrentView.YTop, bottom + height) << r.n;
    EXPECT_EQ(CurrentView.Width, r.width) << r.n;
    EXPECT_EQ(CurrentView.Height, r.height) << r.n;
    EXPECT_EQ(CurrentView.BailOut, r.bailOut) << r.n;
    EXPECT_EQ(CurrentView.MaxIter, r.maxIter) << r.n;
  }
}

TEST(SelectView, LeavesPixelSizesAlone) {
  CurrentView.DeltaX = 1.5L;
  CurrentView.DeltaY = 2.5L;
  SelectView(7);
  EXPECT_EQ(CurrentView.DeltaX, 1.5L);
  EXPECT_EQ(CurrentView.DeltaY, 2.5L);
}

TEST(ColorEpsilon, HasTheBitsOfTheExtendedNearestToOneTenBillionth) {
  unsigned char bytes[sizeof(long double)] = {};
  const long double e = kEpsilon;
  std::memcpy(bytes, &e, 10);
  uint64_t mantissa = 0;
  std::memcpy(&mantissa, bytes, 8);
  const uint16_t signExp = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
  EXPECT_EQ(mantissa, 0xDBE6FECEBDEDD5BFull);
  EXPECT_EQ(signExp, 0x3FDD);
}

struct Rgb {
  int r, g, b;
};
Rgb Entry(int i) { return {ThePalette[3 * i], ThePalette[3 * i + 1], ThePalette[3 * i + 2]}; }

TEST(BuildPalette, EntriesAtTheEndsAndAtTheJumps) {
  struct Probe {
    int scheme, entry;
    Rgb rgb;
  };
  const Probe probes[] = {
      {1, 0, {0, 0, 0}},      {1, 191, {0, 63, 63}},  {1, 192, {63, 63, 63}}, {1, 255, {0, 0, 0}},
      {2, 0, {0, 0, 0}},      {2, 127, {63, 63, 63}}, {2, 255, {0, 0, 0}},    {3, 0, {0, 0, 0}},
      {3, 31, {62, 62, 0}},   {3, 32, {63, 63, 0}},   {3, 255, {1, 1, 1}},    {4, 0, {0, 0, 0}},
      {4, 224, {0, 0, 63}},   {4, 255, {62, 62, 32}}, {5, 0, {0, 0, 0}},      {5, 64, {31, 32, 63}},
      {5, 255, {63, 1, 63}},  {6, 0, {0, 0, 35}},     {6, 31, {62, 31, 4}},   {6, 255, {1, 1, 1}},
      {7, 0, {15, 15, 15}},   {7, 15, {60, 60, 60}},  {7, 16, {63, 63, 63}},  {7, 127, {63, 33, 30}},
      {7, 128, {63, 33, 33}}, {7, 175, {48, 30, 30}}, {7, 176, {46, 32, 33}}, {7, 208, {0, 63, 15}},
      {7, 223, {30, 33, 60}}, {7, 239, {2, 2, 48}},   {7, 240, {0, 0, 46}},   {7, 255, {0, 0, 31}},
  };
  for (const Probe& p : probes) {
    BuildPalette(static_cast<uint8_t>(p.scheme));
    const Rgb got = Entry(p.entry);
    EXPECT_EQ(got.r, p.rgb.r) << "scheme " << p.scheme << " entry " << p.entry;
    EXPECT_EQ(got.g, p.rgb.g) << "scheme " << p.scheme << " entry " << p.entry;
    EXPECT_EQ(got.b, p.rgb.b) << "scheme " << p.scheme << " entry " << p.entry;
  }
}

TEST(BuildPalette, EverySchemeSetsAllEntriesWithinSixBits) {
  for (int s = 1; s <= 7; ++s) {
    ThePalette.fill(0xFF);
    BuildPalette(static_cast<uint8_t>(s));
    for (size_t i = 0; i < ThePalette.size(); ++i) ASSERT_LE(ThePalette[i], 63) << "scheme " << s << " byte " << i;
    const Palette once = ThePalette;
    BuildPalette(static_cast<uint8_t>(s % 7 + 1));
    BuildPalette(static_cast<uint8_t>(s));
    EXPECT_EQ(ThePalette, once) << "scheme " << s;
  }
}

TEST(BuildPalette, OtherNumbersChangeNothing) {
  BuildPalette(5);
  const Palette before = ThePalette;
  for (int s : {0, 8, 255}) {
    BuildPalette(static_cast<uint8_t>(s));
    EXPECT_EQ(ThePalette, before) << s;
  }
}

}  // namespace
