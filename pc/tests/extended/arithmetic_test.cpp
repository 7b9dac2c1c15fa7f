// SoftExtended against the x87 itself: random operands weighted toward the
// hard cases, every result compared bit for bit. QUARVEL_EXTENDED_CASES sets
// the number of cases per operation (default 10^7).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/extended.h"
#include "operands.h"

namespace {

using namespace extended_test;

// The product from 32-bit halves (WebAssembly's) against the 128-bit one,
// at the carries' edges and on random words.
TEST(Extended, WideProductFromHalves) {
  using extended_detail::U128;
  std::vector<uint64_t> words = {0, 1, 2, 0xFFFFFFFFu, 0x100000000u, 0x80000000u, 0xFFFFFFFF00000000u,
                                 0x8000000000000000u, 0xFFFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFEu, 0xC000000000000001u};
  uint64_t x = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    words.push_back(x);
  }
  for (size_t i = 0; i < words.size(); ++i) {
    for (size_t j : {i, (i * 7 + 3) % words.size(), i < 11 ? words.size() - 1 - i : i / 2}) {
      const uint64_t a = words[i], b = words[j];
      uint64_t hi = 0, lo = 0;
      extended_detail::MulWideHalves(a, b, hi, lo);
      const U128 p = U128(a) * b;
      ASSERT_EQ(hi, static_cast<uint64_t>(p >> 64)) << std::hex << a << " * " << b;
      ASSERT_EQ(lo, static_cast<uint64_t>(p)) << std::hex << a << " * " << b;
    }
  }
}

// Known results, in whichever type the build uses.
TEST(Extended, KnownResults) {
  using Case = BitsCase<Extended>;
  const Extended third = Extended(1) / Extended(3);
  const Case cases[] = {
      {"1/3", third, 0x3FFD, 0xAAAAAAAAAAAAAAABu},
      {"3 * (1/3)", third * Extended(3), 0x3FFF, 0x8000000000000000u},
      {"-1/3 - 1/3", -third - third, 0xBFFE, 0xAAAAAAAAAAAAAAABu},
      {"(1/3) - (1/3)", third - third, 0x0000, 0},
      {"9/10", Extended(9) / Extended(10), 0x3FFE, 0xE666666666666666u},
      {"10000/7750", Extended(10000) / Extended(7750), 0x3FFF, 0xA5294A5294A5294Au},
      {"single 0.625", Extended(0.625f), 0x3FFE, 0xA000000000000000u},
      {"single 15", Extended(15.0f), 0x4002, 0xF000000000000000u},
      {"int -32768", Extended(-32768), 0xC00E, 0x8000000000000000u},
      {"int32 min", Extended(INT32_MIN), 0xC01E, 0x8000000000000000u},
      {"1 / 0", Extended(1) / Extended(0), 0x7FFF, 0x8000000000000000u},
      {"0 / 0", Extended(0) / Extended(0), 0xFFFF, 0xC000000000000000u},
      {"smallest denormal / 2", ExtendedFromBits(0, 1) / Extended(2), 0x0000, 0},
      {"3 x smallest denormal / 2", ExtendedFromBits(0, 3) / Extended(2), 0x0000, 2},
      {"largest denormal + smallest", ExtendedFromBits(0, 0x7FFFFFFFFFFFFFFFu) + ExtendedFromBits(0, 1), 0x0001,
       0x8000000000000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(SignExponentOf(c.value), MantissaOf(c.value)), Show(c.se, c.m));
  }
}

TEST(Extended, IntegerConversions) {
  struct Case {
    Extended x;
    int32_t trunc, round;
  };
  const Extended half = Extended(1) / Extended(2);
  const Case cases[] = {
      {Extended(10) + half, 10, 10},   {Extended(11) + half, 11, 12},     {-Extended(7) / Extended(10), 0, -1},
      {Extended(-17) / Extended(10), -1, -2}, {-half, 0, 0},              {Extended(2147483647) + half, 2147483647, INT32_MIN},
      {Extended(INT32_MIN) - half, INT32_MIN, INT32_MIN}, {Extended(1) / Extended(0), INT32_MIN, INT32_MIN},
      {Extended(0) / Extended(0), INT32_MIN, INT32_MIN}, {Extended(65536) * Extended(65536), INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncToInt32(c.x), c.trunc) << std::hex << SignExponentOf(c.x) << " " << MantissaOf(c.x);
    EXPECT_EQ(RoundToInt32(c.x), c.round) << std::hex << SignExponentOf(c.x) << " " << MantissaOf(c.x);
  }
}

TEST(Extended, Comparisons) {
  const Extended nan = Extended(0) / Extended(0), zero = Extended(0), one = Extended(1);
  const Extended inf = one / zero;
  EXPECT_TRUE(zero == -zero);
  EXPECT_FALSE(zero < -zero);
  EXPECT_TRUE(-inf < -one && -one < zero && zero < ExtendedFromBits(0, 1) && one < inf);
  EXPECT_FALSE(nan == nan || nan < one || nan > one || nan <= nan || nan >= nan);
  EXPECT_TRUE(nan != nan);
}

#ifdef QUARVEL_HAVE_X87

uint64_t CasesPerOperation() {
  const char* s = std::getenv("QUARVEL_EXTENDED_CASES");
  return s != nullptr ? std::strtoull(s, nullptr, 10) : 10000000u;
}

uint16_t X87ControlWord() {
  uint16_t cw;
  __asm__("fnstcw %0" : "=m"(cw));
  return cw;
}

// fistp under an explicit control word (rounding field 00 nearest, 11 chop).
int32_t X87Fistp(long double x, uint16_t cw) {
  uint16_t old = X87ControlWord();
  int32_t r;
  __asm__ volatile("fldcw %1" : : "m"(old), "m"(cw));
  __asm__ volatile("fistpl %0" : "=m"(r) : "t"(x) : "st");
  __asm__ volatile("fldcw %0" : : "m"(old));
  return r;
}

struct Binary {
  const char* name;
  SoftExtended (*soft)(SoftExtended, SoftExtended);
  long double (*hard)(long double, long double);
};

const Binary kBinary[] = {
    {"+", [](SoftExtended a, SoftExtended b) { return a + b; }, [](long double a, long double b) { return a + b; }},
    {"-", [](SoftExtended a, SoftExtended b) { return a - b; }, [](long double a, long double b) { return a - b; }},
    {"*", [](SoftExtended a, SoftExtended b) { return a * b; }, [](long double a, long double b) { return a * b; }},
    {"/", [](SoftExtended a, SoftExtended b) { return a / b; }, [](long double a, long double b) { return a / b; }},
};

class Differential : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(X87ControlWord() & 0x0F3F, 0x033F) << "x87 not at precision 64, nearest, masked"; }
};

class DifferentialArithmetic : public Differential, public ::testing::WithParamInterface<int> {};

TEST_P(DifferentialArithmetic, BitForBit) {
  const uint64_t n = CasesPerOperation();
  {
    const Binary& op = kBinary[GetParam()];
    OperandSource src(0x5EED0000u + static_cast<uint32_t>(op.name[0]));
    uint64_t wrong = 0;
    for (uint64_t i = 0; i < n; ++i) {
      const Operand a = src.Next(), b = src.NextAfter(a);
      const long double h = op.hard(X87FromBits(a.se, a.m), X87FromBits(b.se, b.m));
      const SoftExtended s = op.soft(SoftExtended::FromBits(a.se, a.m), SoftExtended::FromBits(b.se, b.m));
      if (SignExponentOf(h) != s.SignExponent() || MantissaOf(h) != s.Mantissa()) {
        if (++wrong <= 10)
          ADD_FAILURE() << Show(a.se, a.m) << " " << op.name << " " << Show(b.se, b.m) << ": x87 "
                        << Show(SignExponentOf(h), MantissaOf(h)) << ", soft " << Show(s.SignExponent(), s.Mantissa());
      }
    }
    EXPECT_EQ(wrong, 0u) << op.name << " over " << n << " cases";
  }
}
INSTANTIATE_TEST_SUITE_P(Operations, DifferentialArithmetic, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param == 0 ? "Add" : i.param == 1 ? "Subtract" : i.param == 2 ? "Multiply" : "Divide");
                         });

TEST_F(Differential, Comparisons) {
  const uint64_t n = CasesPerOperation();
  OperandSource src(0xC0C0u);
  uint64_t wrong = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const Operand a = src.Next(), b = src.NextAfter(a);
    const long double x = X87FromBits(a.se, a.m), y = X87FromBits(b.se, b.m);
    const SoftExtended u = SoftExtended::FromBits(a.se, a.m), v = SoftExtended::FromBits(b.se, b.m);
    const unsigned hard = (x == y) | (x != y) << 1 | (x < y) << 2 | (x <= y) << 3 | (x > y) << 4 | (x >= y) << 5;
    const unsigned soft = (u == v) | (u != v) << 1 | (u < v) << 2 | (u <= v) << 3 | (u > v) << 4 | (u >= v) << 5;
    if (hard != soft && ++wrong <= 10)
      ADD_FAILURE() << Show(a.se, a.m) << " vs " << Show(b.se, b.m) << ": x87 " << hard << ", soft " << soft;
  }
  EXPECT_EQ(wrong, 0u) << "over " << n << " pairs";
}

TEST_F(Differential, ToIntegers) {
  const uint64_t n = CasesPerOperation();
  OperandSource src(0x1417u);
  uint64_t wrong = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const Operand a = src.NearInteger();
    const long double x = X87FromBits(a.se, a.m);
    const SoftExtended u = SoftExtended::FromBits(a.se, a.m);
    const int32_t ht = X87Fistp(x, 0x0F7F), hr = X87Fistp(x, 0x037F);
    if ((ht != u.TruncToInt32() || hr != u.RoundToInt32()) && ++wrong <= 10)
      ADD_FAILURE() << Show(a.se, a.m) << ": x87 " << ht << " " << hr << ", soft " << u.TruncToInt32() << " "
                    << u.RoundToInt32();
    // The hardware build's own conversions are the fistp's too.
    if ((TruncToInt32(x) != ht || RoundToInt32(x) != hr) && ++wrong <= 10)
      ADD_FAILURE() << Show(a.se, a.m) << ": long double conversions " << TruncToInt32(x) << " " << RoundToInt32(x);
  }
  EXPECT_EQ(wrong, 0u) << "over " << n << " values";
}

TEST_F(Differential, FromIntegersAndSingles) {
  const uint64_t n = CasesPerOperation();
  Random rng(0xF10A7u);
  uint64_t wrong = 0;
  auto check = [&](const char* what, long double h, SoftExtended s, uint64_t input) {
    if ((SignExponentOf(h) != s.SignExponent() || MantissaOf(h) != s.Mantissa()) && ++wrong <= 10)
      ADD_FAILURE() << what << " " << std::hex << input << ": x87 " << Show(SignExponentOf(h), MantissaOf(h))
                    << ", soft " << Show(s.SignExponent(), s.Mantissa());
  };
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t r = rng();
    // Integers of every length; singles with every exponent, NaNs included.
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(r) >> (r >> 59));
    check("int32", static_cast<long double>(v), SoftExtended(v), static_cast<uint32_t>(v));
    check("-int32", static_cast<long double>(-(v & 0x7FFFFFFF)), SoftExtended(-(v & 0x7FFFFFFF)), static_cast<uint32_t>(v));
    const int16_t w = static_cast<int16_t>(r >> 16);
    check("int16", static_cast<long double>(w), SoftExtended(w), static_cast<uint16_t>(w));
    uint32_t bits = static_cast<uint32_t>(r >> 32);
    if ((r & 7) == 0) bits &= 0x807FFFFFu;                      // zero exponent: denormals
    if ((r & 7) == 1) bits |= 0x7F800000u;                      // infinities and NaNs
    if ((r & 0x38) == 0) bits &= ~((1u << ((r >> 8) & 31)) - 1);  // short mantissas
    float f;
    std::memcpy(&f, &bits, 4);
    volatile float vf = f;  // through memory: a signalling NaN reaches the x87 as it is
    check("single", static_cast<long double>(vf), SoftExtended(f), bits);
  }
  EXPECT_EQ(wrong, 0u) << "over " << n << " values of each kind";
}

// Doubles both ways: exact into the extended format, rounded to nearest out
// of it (fld m64 and fstp m64), denormal doubles included.
TEST_F(Differential, Doubles) {
  const uint64_t n = CasesPerOperation() / 4;
  OperandSource src(0xD0B1Eu);
  Random rng(0xD0B1Fu);
  uint64_t wrong = 0;
  for (uint64_t i = 0; i < n; ++i) {
    Operand a = src.Next();
    // Exponents around double's range, its denormals and beyond.
    if ((a.se & 0x7FFF) != 0x7FFF && (rng() & 1) != 0)
      a.se = static_cast<uint16_t>((a.se & 0x8000) | (0x3FFF - 1022 - 70 + rng() % 2200));
    const long double x = X87FromBits(a.se, a.m);
    const SoftExtended u = SoftExtended::FromBits(a.se, a.m);
    const volatile double hd = static_cast<double>(x);
    const double sd = static_cast<double>(u);
    if (std::bit_cast<uint64_t>(static_cast<double>(hd)) != std::bit_cast<uint64_t>(sd) &&
        !(hd != hd && sd != sd) && ++wrong <= 10)
      ADD_FAILURE() << Show(a.se, a.m) << " to double: x87 " << std::hexfloat << hd << ", soft " << sd;
    uint64_t bits = rng();
    if ((bits & 7) == 0) bits &= 0x800FFFFFFFFFFFFFu;  // denormals
    if ((bits & 7) == 1) bits |= 0x7FF0000000000000u;  // infinities and NaNs
    volatile double d = std::bit_cast<double>(bits);
    const long double h = static_cast<long double>(d);
    const SoftExtended s = SoftExtended(std::bit_cast<double>(bits));
    if ((SignExponentOf(h) != s.SignExponent() || MantissaOf(h) != s.Mantissa()) && ++wrong <= 10)
      ADD_FAILURE() << "double " << std::hex << bits << ": x87 " << Show(SignExponentOf(h), MantissaOf(h))
                    << ", soft " << Show(s.SignExponent(), s.Mantissa());
  }
  EXPECT_EQ(wrong, 0u) << "over " << n << " values each way";
}

#endif  // QUARVEL_HAVE_X87

}  // namespace
