// Sine and cosine of the extended reals, correctly rounded to nearest, in
// integer arithmetic only (the same bits on every processor).
//
// The argument is reduced exactly enough by the bits of 2/pi (x = k pi/2 + r,
// |r| <= pi/4, for every exponent), then sin r or cos r is summed as a Taylor
// series in fixed point with N 64-bit words. When the result lies too close
// to a rounding boundary for the error bound, it is computed again with more
// words.
#include <array>
#include <cmath>

#include "pc/extended.h"

namespace extended_detail {
namespace {

#include "extended_trig_tables.inc"

// 64 bits of 2/pi, the first of weight 2^-firstBit; bits before the binary
// point and past the table are 0.
uint64_t TwoOverPiWord(int64_t firstBit) {
  const int64_t i = firstBit - 1;
  const int64_t w = i >= 0 ? i / 64 : -((63 - i) / 64);  // rounded down
  const int64_t s = i - 64 * w;
  auto word = [](int64_t k) -> uint64_t {
    return k >= 0 && k < static_cast<int64_t>(std::size(kTwoOverPi)) ? kTwoOverPi[k] : 0;
  };
  if (s == 0) return word(w);
  return (word(w) << s) | (word(w + 1) >> (64 - s));
}

// Fixed point with N words, least significant first; the last word is the
// integer part: value = sum l[i] 2^(64 (i - (N - 1))).
template <int N>
struct Fixed {
  std::array<uint64_t, N> l{};

  static Fixed One() {
    Fixed f;
    f.l[N - 1] = 1;
    return f;
  }
  bool IsZero() const {
    for (uint64_t w : l)
      if (w != 0) return false;
    return true;
  }
};

template <int N>
Fixed<N> Mul(const Fixed<N>& a, const Fixed<N>& b) {
  std::array<uint64_t, 2 * N> p{};
  for (int i = 0; i < N; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) {
      const U128 t = U128(a.l[i]) * b.l[j] + p[i + j] + carry;
      p[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    p[i + N] = carry;
  }
  Fixed<N> r;
  for (int k = 0; k < N; ++k) r.l[k] = p[k + N - 1];
  return r;
}

template <int N>
Fixed<N> DivSmall(const Fixed<N>& a, uint64_t d) {
  Fixed<N> r;
  uint64_t rem = 0;
  for (int i = N - 1; i >= 0; --i) {
    const U128 t = (U128(rem) << 64) | a.l[i];
    r.l[i] = static_cast<uint64_t>(t / d);
    rem = static_cast<uint64_t>(t % d);
  }
  return r;
}

template <int N>
Fixed<N> OneMinus(const Fixed<N>& a) {
  Fixed<N> r;
  uint64_t borrow = 0;
  for (int i = 0; i < N; ++i) {
    const uint64_t one = i == N - 1 ? 1 : 0;
    const U128 t = U128(one) - a.l[i] - borrow;
    r.l[i] = static_cast<uint64_t>(t);
    borrow = static_cast<uint64_t>(t >> 64) != 0 ? 1 : 0;
  }
  return r;
}

template <int N>
Fixed<N> ShiftRight(const Fixed<N>& a, int64_t bits) {
  Fixed<N> r;
  if (bits >= 64 * N) return r;
  const int64_t w = bits / 64, s = bits % 64;
  for (int i = 0; i < N; ++i) {
    const int64_t k = i + w;
    uint64_t v = k < N ? a.l[k] >> s : 0;
    if (s != 0 && k + 1 < N) v |= a.l[k + 1] << (64 - s);
    r.l[i] = v;
  }
  return r;
}

// The reduced argument r = R 2^-shift with R in [1/4, 2), and which of
// +-sin r, +-cos r gives the function: quadrant k (x = k pi/2 + r).
template <int N>
struct Reduced {
  Fixed<N> R;
  int64_t shift;
  bool negative;  // r < 0
  unsigned quadrant;
  bool ok;        // false: the reduction was not precise enough for N
};

template <int N>
Fixed<N> HalfPi() {
  Fixed<N> f;
  f.l[N - 1] = 1;
  for (int i = 0; i < N - 1; ++i) f.l[N - 2 - i] = kHalfPiFraction[i];
  return f;
}

// |x| = m 2^e2 (m normalized, 64 bits), at least pi/4.
template <int N>
Reduced<N> Reduce(uint64_t m, int64_t e2) {
  // S fraction bits of m * (2/pi), from the bits of 2/pi that matter mod 4.
  constexpr int kWords = 2 * N + 2;   // product words
  constexpr int64_t S = 64 * 2 * N;   // fraction bits of the product
  const int64_t first = std::max<int64_t>(1, e2 - 1);
  // Window of 64 (kWords - 1) bits of 2/pi whose last bit has weight 2^-(S + e2).
  const int64_t last = S + e2;
  constexpr int kWindow = kWords - 1;
  std::array<uint64_t, kWindow> t{};  // least significant first
  for (int i = 0; i < kWindow; ++i) t[i] = TwoOverPiWord(last - 64 * (i + 1) + 1);
  // Bits before `first` must be zero in the window: they only add multiples of 4.
  const int64_t windowFirst = last - 64 * kWindow + 1;
  if (windowFirst < first) {
    const int64_t clear = first - windowFirst;  // top bits of the window to clear
    for (int64_t b = 0; b < clear; ++b) {
      const int64_t bit = 64 * kWindow - 1 - b;
      t[bit / 64] &= ~(uint64_t(1) << (bit % 64));
    }
  }
  std::array<uint64_t, kWords> p{};
  uint64_t carry = 0;
  for (int i = 0; i < kWindow; ++i) {
    const U128 v = U128(m) * t[i] + carry;
    p[i] = static_cast<uint64_t>(v);
    carry = static_cast<uint64_t>(v >> 64);
  }
  p[kWindow] = carry;
  // Integer part mod 4 sits just above bit S (S is a multiple of 64).
  constexpr int kIntWord = static_cast<int>(S / 64);
  Reduced<N> red{};
  red.quadrant = static_cast<unsigned>(p[kIntWord] & 3);
  // Fraction f in [0, 1): S bits in p[0 .. kIntWord - 1]; from 1/2 on take 1 - f.
  std::array<uint64_t, kIntWord> f{};
  for (int i = 0; i < kIntWord; ++i) f[i] = p[i];
  if ((f[kIntWord - 1] >> 63) != 0) {
    red.negative = true;
    red.quadrant = (red.quadrant + 1) & 3;
    uint64_t borrow = 0;
    for (int i = 0; i < kIntWord; ++i) {
      const U128 v = U128(0) - f[i] - borrow;
      f[i] = static_cast<uint64_t>(v);
      borrow = static_cast<uint64_t>(v >> 64) != 0 ? 1 : 0;
    }
  }
  // Leading zeros of f below the binary point.
  int64_t z = 0;
  int top = kIntWord - 1;
  while (top >= 0 && f[top] == 0) {
    z += 64;
    --top;
  }
  if (top < 0) return red;  // not precise enough (cannot happen for real inputs)
  z += std::countl_zero(f[top]);
  // Precision left: S - z bits of f, less the error of the truncated 2/pi
  // (below 2^(64 - S)); N - 1 fraction words plus a margin are needed.
  if (S - z - 65 < 64 * (N - 1) + 16) return red;
  // Normalize: g = f 2^z in [1/2, 1), taken as a fixed-point fraction.
  Fixed<N> g;
  {
    // Bits of f from position S - 1 - z downward, 64 (N - 1) of them.
    for (int i = 0; i < N - 1; ++i) {
      const int64_t hiBit = S - 1 - z - 64 * i;  // bit of f that becomes the top of word N - 2 - i
      const int64_t lo = hiBit - 63;
      auto get = [&](int64_t b) -> uint64_t {  // 64 bits of f starting at bit b (least significant)
        if (b >= S) return 0;
        const int64_t w = b >= 0 ? b / 64 : -1;
        const int64_t s = b >= 0 ? b % 64 : 0;
        if (b < 0) {
          const int64_t up = -b;
          return up >= 64 ? 0 : f[0] << up;
        }
        uint64_t v = f[w] >> s;
        if (s != 0 && w + 1 < kIntWord) v |= f[w + 1] << (64 - s);
        return v;
      };
      g.l[N - 2 - i] = get(lo);
    }
  }
  red.R = Mul(g, HalfPi<N>());  // [pi/4, pi/2)
  red.shift = z;
  red.ok = true;
  return red;
}

struct Rounded {
  bool ok;
  Bits bits;
};

// Rounds V 2^-shift (V in fixed point, at least 1/8) to 64 bits; not ok when
// the bits below lie too close to the half.
template <int N>
Rounded RoundFixed(const Fixed<N>& v, int64_t shift, bool sign) {
  int top = N - 1;
  while (top > 0 && v.l[top] == 0) --top;
  const int lz = std::countl_zero(v.l[top]);
  // Leading bit at position (64 top + 63 - lz) of the word array; weight 2^(that - 64 (N - 1)).
  const int64_t lead = 64 * top + 63 - lz;
  auto bitsAt = [&](int64_t lowBit) -> uint64_t {  // 64 bits of v starting at lowBit
    if (lowBit <= -64) return 0;
    if (lowBit < 0) return v.l[0] << (-lowBit);
    const int64_t w = lowBit / 64, s = lowBit % 64;
    uint64_t r = v.l[w] >> s;
    if (s != 0 && w + 1 < N) r |= v.l[w + 1] << (64 - s);
    return r;
  };
  uint64_t m = bitsAt(lead - 63);
  const uint64_t below = bitsAt(lead - 127);
  const uint64_t half = uint64_t(1) << 63;
  if (below - (half - 2) <= 4) return {false, {}};  // within the error of the half
  int64_t exp = kBias + lead - 64 * (N - 1) - shift;
  if (below > half) {
    if (++m == 0) {
      m = kTop;
      ++exp;
    }
  }
  return {true, {static_cast<uint16_t>((sign ? 0x8000 : 0) | exp), m}};
}

// sin r (sine = true) or cos r for r = R 2^-shift, |r| <= pi/4, rounded,
// with the given sign.
template <int N>
Rounded Series(const Fixed<N>& R, int64_t shift, bool sine, bool sign) {
  const Fixed<N> r2 = ShiftRight(Mul(R, R), 2 * shift);
  // Terms until r^(2k) / (2k)! is far below the last word.
  const double r = std::ldexp(static_cast<double>(R.l[N - 1]) + std::ldexp(static_cast<double>(R.l[N - 2]), -64),
                              static_cast<int>(-std::min<int64_t>(shift, 2000)));
  const double target = std::ldexp(1.0, -64 * (N - 1) - 8);
  int k = 1;
  for (double term = r * r / 2; term > target && k < 200; ++k) term *= r * r / ((2.0 * k + 1) * (2.0 * k + 2));
  // Horner: t = 1 - r^2 t / ((2j)(2j+1)) (sine) or / ((2j-1)(2j)) (cosine), j = k .. 1.
  Fixed<N> t = Fixed<N>::One();
  for (int j = k; j >= 1; --j) {
    const uint64_t d = sine ? uint64_t(2 * j) * (2 * j + 1) : uint64_t(2 * j - 1) * (2 * j);
    t = OneMinus(DivSmall(Mul(r2, t), d));
  }
  if (sine) return RoundFixed(Mul(R, t), shift, sign);
  return RoundFixed(t, 0, sign);
}

template <int N>
Rounded Evaluate(const Parts& p, bool cosine) {
  // |x| < pi/4 needs no reduction: R = m / 2^63, shift = bias - exp.
  // pi/4 = 0.C90FDAA22168C234C... in hex.
  const bool small = p.exp < kBias - 1 || (p.exp == kBias - 1 && p.m < 0xC90FDAA22168C234u);
  if (small) {
    Fixed<N> R;
    R.l[N - 1] = p.m >> 63;
    R.l[N - 2] = p.m << 1;
    const int64_t shift = kBias - p.exp;
    if (cosine) return Series(R, shift, false, false);
    return Series(R, shift, true, p.sign);
  }
  const Reduced<N> red = Reduce<N>(p.m, static_cast<int64_t>(p.exp) - kBias - 63);
  if (!red.ok) return {false, {}};
  // x = k pi/2 + r (for |x|; the sign of x is applied afterwards to the sine).
  // sin: k=0 sin r, 1 cos r, 2 -sin r, 3 -cos r; cos: k=0 cos r, 1 -sin r, 2 -cos r, 3 sin r.
  const unsigned q = cosine ? (red.quadrant + 1) & 3 : red.quadrant;
  const bool useSine = (q & 1) == 0;
  bool negative = (q & 2) != 0;
  if (useSine && red.negative) negative = !negative;  // sin(-r) = -sin r
  if (!cosine && p.sign) negative = !negative;       // sin(-x) = -sin x
  return Series(red.R, red.shift, useSine, negative);
}

Bits Function(uint16_t se, uint64_t m, bool cosine) {
  const Parts p = Unpack(se, m);
  switch (p.kind) {
    case Kind::Zero:
      return cosine ? Bits{0x3FFF, kTop} : Bits{se, 0};
    case Kind::NaN:
      return QuietNaN(p);
    case Kind::Inf:
    case Kind::Unsupported:
      return Indefinite();
    case Kind::Finite:
      break;
  }
  // Below 2^-32 the next term lies under half a unit: sin x = x, cos x = 1.
  if (p.exp < kBias - 32) return cosine ? Bits{0x3FFF, kTop} : RoundPack(p.sign, p.exp + 64, p.m);
  if (Rounded r = Evaluate<4>(p, cosine); r.ok) return r.bits;
  if (Rounded r = Evaluate<8>(p, cosine); r.ok) return r.bits;
  return Evaluate<16>(p, cosine).bits;
}

}  // namespace

Bits Sine(uint16_t se, uint64_t m) { return Function(se, m, false); }
Bits Cosine(uint16_t se, uint64_t m) { return Function(se, m, true); }

}  // namespace extended_detail
