#include <gtest/gtest.h>

#include <cstring>

#include "fraktal/fraktal.h"

namespace {

// n / d rounded once: the extended value nearest to the decimal.
Extended Q(int32_t n, int32_t d) { return Extended(n) / Extended(d); }

TEST(SelectView, DefaultForZeroAndAboveTheTable) {
  for (int n : {0, 32, 255}) {
    SelectView(static_cast<uint8_t>(n));
    EXPECT_EQ(CurrentView.XLeft, Extended(-2)) << n;
    EXPECT_EQ(CurrentView.YTop, Extended(1)) << n;
    EXPECT_EQ(CurrentView.Width, Q(29, 10)) << n;
    EXPECT_EQ(CurrentView.Height, Extended(2)) << n;
    EXPECT_EQ(CurrentView.BailOut, Extended(4)) << n;
    EXPECT_EQ(CurrentView.MaxIter, 3072) << n;
  }
}

TEST(SelectView, TableRows) {
  struct Row {
    int n;
    Extended xLeft, yBottom, width, height, bailOut;
    int maxIter;
  };
  const Row rows[] = {
      {1, Q(-74089, 100000), Q(1130089, 10000000), Q(14, 10000), Q(5, 1000), 5, 512},
      {2, Q(-7454255, 10000000), Q(1139789, 10000000), Q(6, 1000), Q(6, 1000), 3, 256},
      {19, Q(-78, 100), Q(12, 100), Q(1, 100), Q(75, 10000), 4, 17152},
      {27, Q(-142, 100), Q(-5, 1000), Q(18, 100), Q(135, 1000), 4, 64},
      {31, Q(-137006, 100000), Q(727, 100000), Q(48, 100000), Q(36, 100000), 4, 512},
  };
  for (const Row& r : rows) {
    SelectView(static_cast<uint8_t>(r.n));
    EXPECT_EQ(CurrentView.XLeft, r.xLeft) << r.n;
    // The top edge is one extended addition of bottom and height.
    const Extended bottom = r.yBottom, height = r.height;
    EXPECT_EQ(CurrentView.YTop, bottom + height) << r.n;
    EXPECT_EQ(CurrentView.Width, r.width) << r.n;
    EXPECT_EQ(CurrentView.Height, r.height) << r.n;
    EXPECT_EQ(CurrentView.BailOut, r.bailOut) << r.n;
    EXPECT_EQ(CurrentView.MaxIter, r.maxIter) << r.n;
  }
}

TEST(SelectView, LeavesPixelSizesAlone) {
  CurrentView.DeltaX = 1.5f;
  CurrentView.DeltaY = 2.5f;
  SelectView(7);
  EXPECT_EQ(CurrentView.DeltaX, Extended(1.5f));
  EXPECT_EQ(CurrentView.DeltaY, Extended(2.5f));
}

TEST(ColorEpsilon, HasTheBitsOfTheExtendedNearestToOneTenBillionth) {
  EXPECT_EQ(MantissaOf(kEpsilon), 0xDBE6FECEBDEDD5BFull);
  EXPECT_EQ(SignExponentOf(kEpsilon), 0x3FDD);
}

#ifdef QUARVEL_HAVE_X87
// Constants whose decimals are no quotient of 32-bit integers: the x87's own
// reading of the decimal gives the same bits.
TEST(SelectView, ConstantsAreTheNearestExtendedToTheirDecimals) {
  struct Case {
    Extended value;
    long double decimal;
  };
  SelectView(4);
  const View v4 = CurrentView;
  SelectView(3);
  const Case cases[] = {
      {v4.XLeft, -0.73084439890625L}, {v4.Width, 5.7291667e-10L},
      {v4.Height, 4.296875e-10L},     {CurrentView.Width, 2.5e-9L},             {kEpsilon, 1e-10L},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignExponentOf(c.value), SignExponentOf(c.decimal)) << static_cast<double>(c.decimal);
    EXPECT_EQ(MantissaOf(c.value), MantissaOf(c.decimal)) << static_cast<double>(c.decimal);
  }
}
#endif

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
