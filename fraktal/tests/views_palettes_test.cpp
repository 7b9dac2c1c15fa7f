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

// Every ramp of every scheme, from its first entry's colour to its last's.
TEST(BuildPalette, EveryRampRunsFromItsFirstColourToItsLast) {
  struct Ramp {
    int scheme, first, last;
    Rgb from, to;
  };
  const Ramp ramps[] = {
      {1, 0, 63, {0, 0, 0}, {63, 63, 0}}, {1, 64, 127, {63, 63, 0}, {63, 63, 63}},
      {1, 128, 191, {63, 63, 63}, {0, 63, 63}}, {1, 192, 255, {63, 63, 63}, {0, 0, 0}},
      {2, 0, 63, {0, 0, 0}, {63, 0, 63}}, {2, 64, 127, {63, 0, 63}, {63, 63, 63}},
      {2, 128, 191, {63, 63, 63}, {0, 63, 63}}, {2, 192, 255, {0, 63, 63}, {0, 0, 0}},
      {3, 0, 31, {0, 0, 0}, {62, 62, 0}}, {3, 32, 63, {63, 63, 0}, {63, 63, 62}},
      {3, 64, 95, {63, 63, 63}, {63, 1, 63}}, {3, 96, 127, {63, 0, 63}, {63, 0, 1}},
      {3, 128, 159, {63, 0, 0}, {1, 62, 0}}, {3, 160, 191, {0, 63, 0}, {0, 63, 62}},
      {3, 192, 223, {0, 63, 63}, {62, 63, 63}}, {3, 224, 255, {63, 63, 63}, {1, 1, 1}},
      {4, 0, 31, {0, 0, 0}, {62, 62, 62}}, {4, 32, 63, {63, 63, 63}, {1, 63, 63}},
      {4, 64, 95, {0, 63, 63}, {62, 1, 63}}, {4, 96, 127, {63, 0, 63}, {63, 62, 1}},
      {4, 128, 159, {63, 63, 0}, {63, 1, 0}}, {4, 160, 191, {63, 0, 0}, {1, 62, 0}},
      {4, 192, 223, {0, 63, 0}, {0, 1, 62}}, {4, 224, 255, {0, 0, 63}, {62, 62, 32}},
      {5, 0, 31, {0, 0, 0}, {62, 62, 62}}, {5, 32, 63, {63, 63, 63}, {32, 32, 63}},
      {5, 64, 95, {31, 32, 63}, {31, 1, 32}}, {5, 96, 127, {32, 0, 32}, {63, 0, 1}},
      {5, 128, 159, {63, 0, 0}, {63, 62, 0}}, {5, 160, 191, {63, 63, 0}, {1, 63, 62}},
      {5, 192, 223, {0, 63, 63}, {31, 32, 32}}, {5, 224, 255, {32, 32, 32}, {63, 1, 63}},
      {6, 0, 31, {0, 0, 35}, {62, 31, 4}}, {6, 32, 63, {63, 32, 0}, {32, 63, 31}},
      {6, 64, 95, {31, 63, 32}, {31, 32, 63}}, {6, 96, 127, {32, 32, 63}, {63, 63, 1}},
      {6, 128, 159, {63, 63, 0}, {32, 32, 0}}, {6, 160, 191, {32, 32, 0}, {32, 1, 31}},
      {6, 192, 223, {32, 0, 32}, {63, 62, 63}}, {6, 224, 255, {63, 63, 63}, {1, 1, 1}},
      {7, 0, 15, {15, 15, 15}, {60, 60, 60}}, {7, 16, 47, {63, 63, 63}, {63, 1, 63}},
      {7, 48, 79, {63, 0, 63}, {1, 62, 63}}, {7, 80, 111, {0, 63, 63}, {62, 63, 1}},
      {7, 112, 127, {63, 63, 0}, {63, 33, 30}}, {7, 128, 159, {63, 33, 33}, {63, 2, 2}},
      {7, 160, 175, {63, 0, 0}, {48, 30, 30}}, {7, 176, 207, {46, 32, 33}, {15, 63, 2}},
      {7, 208, 223, {0, 63, 15}, {30, 33, 60}}, {7, 224, 239, {32, 32, 63}, {2, 2, 48}},
      {7, 240, 255, {0, 0, 46}, {0, 0, 31}},
  };
  for (const Ramp& r : ramps) {
    BuildPalette(static_cast<uint8_t>(r.scheme));
    for (const auto& [entry, want] : {std::pair{r.first, r.from}, std::pair{r.last, r.to}}) {
      const Rgb got = Entry(entry);
      EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
          << "scheme " << r.scheme << " entry " << entry << ": " << got.r << "," << got.g << "," << got.b;
    }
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
