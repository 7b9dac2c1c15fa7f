// Random extended operands for the differential tests, weighted toward the
// cases where arithmetic goes wrong: ties, carries into the exponent,
// cancellation, signed zeros, infinities, NaNs, overflow and denormals.
#pragma once
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace extended_test {

// sign/exponent word:mantissa, in hex.
inline std::string Show(uint16_t se, uint64_t m) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04X:%016" PRIX64, se, m);
  return buf;
}

// A table of results and their expected bits.
template <typename T>
struct BitsCase {
  const char* what;
  T value;
  uint16_t se;
  uint64_t m;
};

struct Operand {
  uint16_t se;
  uint64_t m;
};

// SplitMix64: fast, and good enough to spread the cases.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t operator()() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

class OperandSource {
 public:
  explicit OperandSource(uint64_t seed) : rng_(seed) {}

  // Any operand: mostly finite with patterned mantissas, some special.
  Operand Next() {
    const uint64_t pick = Below(100);
    const uint16_t sign = Bit() ? 0x8000 : 0;
    if (pick < 6) return Special(sign);
    const uint64_t m = Mantissa();
    if (pick < 12) return {sign, m >> (1 + Below(63))};  // denormal
    return {static_cast<uint16_t>(sign | Exponent()), m};
  }

  // A second operand, often close to the first: same or nearby exponent and
  // a mantissa a few units off (cancellation, ties, exponent carries).
  Operand NextAfter(const Operand& a) {
    const uint64_t pick = Below(100);
    const int32_t e = a.se & 0x7FFF;
    if (pick < 10) return {static_cast<uint16_t>(a.se ^ (Bit() ? 0x8000 : 0)), a.m};  // x, -x
    if (pick < 45 || e == 0x7FFF) return Next();
    const uint16_t sign = Bit() ? 0x8000 : 0;
    int32_t f = e;
    if (pick < 70) f += static_cast<int32_t>(Below(5)) - 2;
    else if (pick < 90) f += static_cast<int32_t>(Below(140)) - 70;
    else f = 0x3FFF * 2 - e + static_cast<int32_t>(Below(9)) - 4;  // products near 1, quotients near 1 / x^2
    uint64_t m = a.m;
    const uint64_t t = Below(4);
    if (t == 0) m += Below(8) - 4;
    else if (t == 1) m ^= uint64_t(1) << Below(64);
    else if (t == 2) m = Mantissa();
    else m = ~m | 0x8000000000000000u;
    if (f <= 0) return {sign, m >> (1 + (Below(4)))};
    if (f >= 0x7FFF) f = 0x7FFE;
    if (f >= 1) m |= 0x8000000000000000u;
    return {static_cast<uint16_t>(sign | f), m};
  }

  // A value near an integer, a half or the ends of the 32-bit range.
  Operand NearInteger() {
    const uint64_t pick = Below(100);
    if (pick < 5) return Next();
    const uint16_t sign = Bit() ? 0x8000 : 0;
    const int32_t e = 0x3FFF - 2 + static_cast<int32_t>(Below(36));  // 0.25 .. 2^33
    uint64_t m = Mantissa();
    const int32_t point = 0x3FFF + 63 - e;  // fraction bits
    if (pick < 60 && point > 1 && point < 64) {
      // x.5, x.0 and their neighbours
      m &= ~((uint64_t(1) << point) - 1);
      if (Bit()) m |= uint64_t(1) << (point - 1);
      m += Below(5) - 2;
      m |= 0x8000000000000000u;
    }
    return {static_cast<uint16_t>(sign | e), m};
  }

 private:
  uint64_t Below(uint64_t n) {
    __extension__ typedef unsigned __int128 U128;
    return static_cast<uint64_t>((U128(rng_()) * n) >> 64);
  }
  bool Bit() { return (rng_() & 1) != 0; }

  uint64_t Mantissa() {
    const uint64_t r = rng_();
    const uint64_t k = Below(64);
    switch (Below(6)) {
      case 0: return r | 0x8000000000000000u;
      case 1: return (r & ~((uint64_t(1) << k) - 1)) | 0x8000000000000000u;      // short: exact or tied results
      case 2: return r | ((uint64_t(1) << k) - 1) | 0x8000000000000000u;         // a run of ones: carries
      case 3: return 0x8000000000000000u | ((r >> k) >> 1);                       // just above a power of two
      case 4: return ~((r >> k) >> 1);                                            // just below the next
      default: return Bit() ? 0xFFFFFFFFFFFFFFFFu : 0x8000000000000000u;
    }
  }

  int32_t Exponent() {
    switch (Below(8)) {
      case 0: return 1 + static_cast<int32_t>(Below(0x7FFE));                     // anywhere
      case 1: return 1 + static_cast<int32_t>(Below(80));                         // denormal results
      case 2: return 0x7FFE - static_cast<int32_t>(Below(80));                    // overflow
      case 3: return 0x3FFF + static_cast<int32_t>(Below(8192)) - 4096;           // products within range
      default: return 0x3FFF + static_cast<int32_t>(Below(140)) - 70;             // ordinary values
    }
  }

  Operand Special(uint16_t sign) {
    const uint64_t top = 0x8000000000000000u;
    switch (Below(9)) {
      case 0: return {sign, 0};
      case 1: return {static_cast<uint16_t>(sign | 0x7FFF), top};                  // infinity
      case 2: return {static_cast<uint16_t>(sign | 0x7FFF), top | 0x4000000000000000u | (rng_() >> (2 + Below(62)))};  // quiet NaN
      case 3: return {static_cast<uint16_t>(sign | 0x7FFF), top | (1 + (rng_() >> (2 + Below(62))))};  // signalling NaN
      case 4: return {0xFFFF, 0xC000000000000000u};                                // the default NaN
      case 5: return {static_cast<uint16_t>(sign | 0x7FFE), ~uint64_t(0)};          // largest
      case 6: return {sign, 1 + Below(3)};                                          // smallest denormals
      case 7: return {static_cast<uint16_t>(sign | (Bit() ? 1 : 0)), top | (Bit() ? 0 : rng_() >> 1)};  // smallest normals, pseudo-denormals
      default: return {static_cast<uint16_t>(sign | Exponent()), rng_() >> 1};      // unnormal (no integer bit)
    }
  }

  Random rng_;
};

}  // namespace extended_test
