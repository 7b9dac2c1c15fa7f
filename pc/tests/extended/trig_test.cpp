// Sine and cosine against a reference with 113-bit precision (binary128):
// the extended result must be the reference rounded to nearest.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "pc/extended.h"
#include "operands.h"

#ifdef QUARVEL_HAVE_X87
#include <quadmath.h>

#include <cmath>
#endif

namespace {

using namespace extended_test;

TEST(ExtendedTrig, SpecialValues) {
  using Case = BitsCase<Extended>;
  const Extended inf = Extended(1) / Extended(0);
  const Extended tiny = ExtendedFromBits(0x3FDE, 0xFFFFFFFFFFFFFFFFu);  // just below 2^-32
  const Case cases[] = {
      {"sin 0", Sin(Extended(0)), 0x0000, 0},
      {"sin -0", Sin(-Extended(0)), 0x8000, 0},
      {"cos -0", Cos(-Extended(0)), 0x3FFF, 0x8000000000000000u},
      {"sin inf", Sin(inf), 0xFFFF, 0xC000000000000000u},
      {"cos -inf", Cos(-inf), 0xFFFF, 0xC000000000000000u},
      {"sin signalling NaN", Sin(ExtendedFromBits(0x7FFF, 0x8000000000000001u)), 0x7FFF, 0xC000000000000001u},
      {"sin tiny", Sin(-tiny), 0xBFDE, 0xFFFFFFFFFFFFFFFFu},
      {"cos tiny", Cos(tiny), 0x3FFF, 0x8000000000000000u},
      {"sin denormal", Sin(ExtendedFromBits(0x8000, 5)), 0x8000, 5},
      // The extended value nearest pi/2 (the weed's stem) and nearest pi/6.
      {"cos pi/2", Cos(ExtendedFromBits(0x3FFF, 0xC90FDAA22168C235u)), 0xBFBD, 0xECE675D1FC8F8CBBu},
      {"sin pi/2", Sin(ExtendedFromBits(0x3FFF, 0xC90FDAA22168C235u)), 0x3FFF, 0x8000000000000000u},
      {"sin pi/6", Sin(ExtendedFromBits(0x3FFE, 0x860A91C16B9B2C23u)), 0x3FFE, 0x8000000000000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(SignExponentOf(c.value), MantissaOf(c.value)), Show(c.se, c.m));
  }
}

#ifdef QUARVEL_HAVE_X87
uint64_t Cases() {
  const char* s = std::getenv("QUARVEL_EXTENDED_TRIG_CASES");
  return s != nullptr ? std::strtoull(s, nullptr, 10) : 200000u;
}

// Arguments where sine and cosine are hard: the weed's angles, small and
// large values, and values next to multiples of pi/2 (deep cancellation).
class Angles {
 public:
  explicit Angles(uint64_t seed) : rng_(seed) {}
  long double Next() {
    const uint64_t pick = rng_() % 8;
    const uint64_t r = rng_();
    const long double sign = (r & 1) ? -1.0L : 1.0L;
    const long double u = static_cast<long double>(r >> 1) / 9223372036854775808.0L;  // [0, 1)
    switch (pick) {
      case 0: case 1: return sign * u * 8;                                      // the weed's range
      case 2: return sign * std::ldexp(1 + u, static_cast<int>(rng_() % 72) - 40);
      case 3: return sign * std::ldexp(1 + u, static_cast<int>(rng_() % 16383));  // up to the largest
      case 4: case 5: {                                                          // next to k pi/2
        const long double k = static_cast<long double>(rng_() % (pick == 4 ? 64 : (1u << 31)));
        const long double x = k * 1.57079632679489661923132169163975144L;
        const uint64_t m = MantissaOf(x) + (rng_() % 9) - 4;
        return sign * X87FromBits(SignExponentOf(x) & 0x7FFF, m | 0x8000000000000000u);
      }
      default: return sign * std::ldexp(1 + u, static_cast<int>(rng_() % 64));
    }
  }

 private:
  Random rng_;
};

TEST(ExtendedTrig, CorrectlyRounded) {
  const uint64_t n = Cases();
  Angles angles(0x51u);
  uint64_t wrong = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const long double x = angles.Next();
    const SoftExtended sx = SoftExtended::FromBits(SignExponentOf(x), MantissaOf(x));
    const SoftExtended s = Sin(sx), c = Cos(sx);
    // binary128 holds the extended value exactly; its result rounded back is
    // the correctly rounded one unless it lies within 2^-113 of a half.
    const long double rs = static_cast<long double>(sinq(static_cast<__float128>(x)));
    const long double rc = static_cast<long double>(cosq(static_cast<__float128>(x)));
    if ((SignExponentOf(rs) != s.SignExponent() || MantissaOf(rs) != s.Mantissa()) && ++wrong <= 10)
      ADD_FAILURE() << "sin " << Show(SignExponentOf(x), MantissaOf(x)) << ": " << Show(s.SignExponent(), s.Mantissa())
                    << ", reference " << Show(SignExponentOf(rs), MantissaOf(rs));
    if ((SignExponentOf(rc) != c.SignExponent() || MantissaOf(rc) != c.Mantissa()) && ++wrong <= 10)
      ADD_FAILURE() << "cos " << Show(SignExponentOf(x), MantissaOf(x)) << ": " << Show(c.SignExponent(), c.Mantissa())
                    << ", reference " << Show(SignExponentOf(rc), MantissaOf(rc));
  }
  EXPECT_EQ(wrong, 0u) << "over " << n << " arguments";
}
#endif

}  // namespace
