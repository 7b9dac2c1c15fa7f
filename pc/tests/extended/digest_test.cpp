// The software type gives the same bits on every processor: a digest of its
// results over a fixed sequence of hard operands, recorded where the same
// operations were checked against the x87 (the differential tests). The
// operand source (operands.h) is part of the digest: changing it means
// recording new values from an x86 build whose differential tests pass.
#include <gtest/gtest.h>

#include <cinttypes>

#include "pc/extended.h"
#include "operands.h"

namespace {

using namespace extended_test;

class Digest {
 public:
  void Add(uint64_t v) {
    h_ ^= v;
    h_ *= 0x100000001B3u;
    h_ ^= h_ >> 29;
  }
  void Add(SoftExtended x) {
    Add(x.Mantissa());
    Add(x.SignExponent());
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325u;
};

TEST(ExtendedDigest, SameBitsEverywhere) {
  OperandSource src(0xD16E57u);
  Digest arithmetic, conversions, trig;
  for (int i = 0; i < 200000; ++i) {
    const Operand a = src.Next(), b = src.NextAfter(a);
    const SoftExtended x = SoftExtended::FromBits(a.se, a.m), y = SoftExtended::FromBits(b.se, b.m);
    arithmetic.Add(x + y);
    arithmetic.Add(x - y);
    arithmetic.Add(x * y);
    arithmetic.Add(x / y);
    arithmetic.Add(static_cast<uint64_t>((x < y) | (x == y) << 1 | (x > y) << 2 | (x != y) << 3));
    const Operand c = src.NearInteger();
    const SoftExtended z = SoftExtended::FromBits(c.se, c.m);
    conversions.Add(static_cast<uint32_t>(z.TruncToInt32()));
    conversions.Add(static_cast<uint32_t>(z.RoundToInt32()));
    conversions.Add(SoftExtended(static_cast<int32_t>(c.m >> (c.m & 31))));
    conversions.Add(SoftExtended(std::bit_cast<float>(static_cast<uint32_t>(a.m >> 32))));
    if (i % 20 == 0) {
      trig.Add(Sin(x));
      trig.Add(Cos(x));
    }
  }
  EXPECT_EQ(arithmetic.Value(), 0x1b978492ad5e11e8u) << std::hex << arithmetic.Value();
  EXPECT_EQ(conversions.Value(), 0x1fa200f02deaa60eu) << std::hex << conversions.Value();
  EXPECT_EQ(trig.Value(), 0x20afbb3213d68505u) << std::hex << trig.Value();
}

}  // namespace
