// The 80-bit extended real of the x87 (sign, 15-bit exponent, 64-bit
// mantissa with explicit integer bit), with the co-processor's results at
// precision 64, rounding to nearest-even, exceptions masked.
//
// `Extended` is either the x87's own long double (x86 builds, no cost) or
// SoftExtended, the same arithmetic in integers, bit for bit (every other
// processor). The build picks one: QUARVEL_EXTENDED_X87 or QUARVEL_EXTENDED_SOFT.
// SoftExtended exists in every build, so the two can be compared on x86.
//
// What the programs use: + - * /, negation, comparisons, exact conversion
// from 16/32-bit integers and 4-byte singles, truncation toward zero and
// rounding half to even to 32-bit integers, constants by bit pattern, sine
// and cosine (correctly rounded, the same in both builds).
#pragma once
#include <array>
#include <bit>
#include <cstdint>

#if !defined(QUARVEL_EXTENDED_SOFT) && !defined(QUARVEL_EXTENDED_X87)
#if defined(__x86_64__) || defined(__i386__)
#define QUARVEL_EXTENDED_X87 1
#else
#define QUARVEL_EXTENDED_SOFT 1
#endif
#endif
#if defined(QUARVEL_EXTENDED_X87) && !(defined(__x86_64__) || defined(__i386__))
#error "the x87 extended type needs an x86 processor"
#endif
#if defined(__x86_64__) || defined(__i386__)
#define QUARVEL_HAVE_X87 1
#endif

namespace extended_detail {
__extension__ typedef unsigned __int128 U128;

constexpr uint16_t kBias = 16383;
constexpr uint16_t kMaxExp = 0x7FFF;
constexpr uint64_t kTop = 0x8000000000000000u;
constexpr uint64_t kQuiet = 0x4000000000000000u;
constexpr uint16_t kIndefiniteSE = 0xFFFF;  // the x87's default NaN: - 7FFF C000...
constexpr uint64_t kIndefiniteM = 0xC000000000000000u;

enum class Kind { Zero, Finite, Inf, NaN, Unsupported };

// A value taken apart: finite ones have m normalized (top bit set) and
// value = m * 2^(exp - kBias - 63); exp may be below 1 for denormals.
struct Parts {
  Kind kind;
  bool sign;
  int32_t exp;
  uint64_t m;
};

constexpr Parts Unpack(uint16_t se, uint64_t m) {
  const bool sign = (se >> 15) != 0;
  const int32_t e = se & kMaxExp;
  if (e == 0) {
    if (m == 0) return {Kind::Zero, sign, 0, 0};
    const int shift = std::countl_zero(m);  // denormal (or pseudo-denormal): exponent 1
    return {Kind::Finite, sign, 1 - shift, m << shift};
  }
  if ((m & kTop) == 0) return {Kind::Unsupported, sign, e, m};  // unnormal, pseudo-NaN/-infinity
  if (e == kMaxExp) return {(m << 1) == 0 ? Kind::Inf : Kind::NaN, sign, e, m};
  return {Kind::Finite, sign, e, m};
}

struct Bits {
  uint16_t se;
  uint64_t m;
};

constexpr Bits Indefinite() { return {kIndefiniteSE, kIndefiniteM}; }
constexpr Bits Infinity(bool sign) { return {static_cast<uint16_t>((sign ? 0x8000 : 0) | kMaxExp), kTop}; }
constexpr Bits Zero(bool sign) { return {static_cast<uint16_t>(sign ? 0x8000 : 0), 0}; }

// Rounds value = sig * 2^(exp - kBias - 127) (sig nonzero) to the format:
// nearest-even, gradual underflow, overflow to infinity.
constexpr Bits RoundPack(bool sign, int32_t exp, U128 sig) {
  const uint64_t hi = static_cast<uint64_t>(sig >> 64);
  const int lz = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(sig));
  sig <<= lz;
  exp -= lz;
  if (exp < 1) {
    const int shift = 1 - exp;
    if (shift >= 128) {
      sig = 1;  // only the sticky bit is left
    } else {
      const bool lost = (sig & ((U128(1) << shift) - 1)) != 0;
      sig = (sig >> shift) | U128(lost);
    }
    exp = 1;
  }
  uint64_t m = static_cast<uint64_t>(sig >> 64);
  const uint64_t rest = static_cast<uint64_t>(sig);
  if (rest > kTop || (rest == kTop && (m & 1) != 0)) {
    if (++m == 0) {
      m = kTop;
      ++exp;
    }
  }
  if (exp >= kMaxExp) return Infinity(sign);
  const int32_t e = (m & kTop) != 0 ? exp : 0;
  return {static_cast<uint16_t>((sign ? 0x8000 : 0) | e), m};
}

// The x87's choice between NaN operands: a quiet one before a signalling
// one, else the larger mantissa; between a NaN and a number, the NaN; the
// result quieted.
constexpr Bits QuietNaN(const Parts& p) { return {static_cast<uint16_t>((p.sign ? 0x8000 : 0) | kMaxExp), p.m | kQuiet}; }
constexpr Bits PickNaN(const Parts& a, const Parts& b) {
  if (a.kind == Kind::NaN && b.kind == Kind::NaN) {
    const bool qa = (a.m & kQuiet) != 0, qb = (b.m & kQuiet) != 0;
    if (qa != qb) return QuietNaN(qa ? a : b);  // a quiet NaN before a signalling one
    if (a.m != b.m) return QuietNaN(a.m > b.m ? a : b);
    return QuietNaN(a.sign ? b : a);  // equal mantissas: the positive one
  }
  return QuietNaN(a.kind == Kind::NaN ? a : b);
}

constexpr bool Special(const Parts& a, const Parts& b) {
  return a.kind == Kind::Unsupported || b.kind == Kind::Unsupported || a.kind == Kind::NaN || b.kind == Kind::NaN;
}
constexpr Bits SpecialResult(const Parts& a, const Parts& b) {
  if (a.kind == Kind::Unsupported || b.kind == Kind::Unsupported) return Indefinite();
  return PickNaN(a, b);
}

[[gnu::noinline]] constexpr Bits Add(Parts a, Parts b) {
  if (Special(a, b)) return SpecialResult(a, b);
  if (a.kind == Kind::Inf || b.kind == Kind::Inf) {
    if (a.kind == Kind::Inf && b.kind == Kind::Inf && a.sign != b.sign) return Indefinite();
    return Infinity(a.kind == Kind::Inf ? a.sign : b.sign);
  }
  if (b.kind == Kind::Zero) {
    if (a.kind == Kind::Zero) return Zero(a.sign && b.sign);
    return RoundPack(a.sign, a.exp + 64, a.m);
  }
  if (a.kind == Kind::Zero) return RoundPack(b.sign, b.exp + 64, b.m);
  if (a.exp < b.exp || (a.exp == b.exp && a.m < b.m)) {
    const Parts t = a;
    a = b;
    b = t;
  }
  // Both with 62 bits of room below; the smaller one shifted into place,
  // whatever falls off kept as one sticky bit far below the rounding bit.
  const U128 x = U128(a.m) << 62;
  U128 y = U128(b.m) << 62;
  const int32_t d = a.exp - b.exp;
  if (d >= 126) {
    y = 1;
  } else if (d > 0) {
    const bool lost = (y & ((U128(1) << d) - 1)) != 0;
    y = (y >> d) | U128(lost);
  }
  const U128 r = a.sign == b.sign ? x + y : x - y;
  if (r == 0) return Zero(false);
  return RoundPack(a.sign, a.exp + 2, r);
}

// A NaN operand comes through with its own sign.
[[gnu::noinline]] constexpr Bits Sub(const Parts& a, Parts b) {
  if (Special(a, b)) return SpecialResult(a, b);
  b.sign = !b.sign;
  return Add(a, b);
}

[[gnu::noinline]] constexpr Bits Mul(const Parts& a, const Parts& b) {
  if (Special(a, b)) return SpecialResult(a, b);
  const bool sign = a.sign != b.sign;
  if (a.kind == Kind::Inf || b.kind == Kind::Inf) {
    if (a.kind == Kind::Zero || b.kind == Kind::Zero) return Indefinite();
    return Infinity(sign);
  }
  if (a.kind == Kind::Zero || b.kind == Kind::Zero) return Zero(sign);
  return RoundPack(sign, a.exp + b.exp - kBias + 1, U128(a.m) * b.m);
}

constexpr Bits Div(const Parts& a, const Parts& b) {
  if (Special(a, b)) return SpecialResult(a, b);
  const bool sign = a.sign != b.sign;
  if (a.kind == Kind::Inf) return b.kind == Kind::Inf ? Indefinite() : Infinity(sign);
  if (b.kind == Kind::Inf) return Zero(sign);
  if (b.kind == Kind::Zero) return a.kind == Kind::Zero ? Indefinite() : Infinity(sign);
  if (a.kind == Kind::Zero) return Zero(sign);
  // 65 quotient bits, 64 more from the remainder, the rest as a sticky bit.
  const U128 n = U128(a.m) << 64;
  const U128 q = n / b.m;
  const uint64_t r = static_cast<uint64_t>(n - q * b.m);
  const U128 n2 = U128(r) << 64;
  const uint64_t q2 = static_cast<uint64_t>(n2 / b.m);
  const bool more = (q2 & 1) != 0 || n2 - U128(q2) * b.m != 0;
  return RoundPack(sign, a.exp - b.exp + kBias, (q << 63) | (q2 >> 1) | U128(more));
}

// The common case first: both operands normal (exponent 1..7FFEh, integer
// bit set) and a normal result. These give up (false) on anything else,
// which then takes the general path above.
#define QUARVEL_HOT [[gnu::always_inline]] inline

// The 128-bit product of two words from four 32-bit products (hi:lo).
QUARVEL_HOT constexpr void MulWideHalves(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  lo = (mid << 32) | (p00 & 0xFFFFFFFFu);
  hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

// The 128-bit product of two words. WebAssembly has no such multiply (a
// 128-bit product is a library call there), so it takes the four halves.
QUARVEL_HOT constexpr void MulWide(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
#if defined(__wasm__)
  MulWideHalves(a, b, hi, lo);
#else
  const U128 p = U128(a) * b;
  hi = static_cast<uint64_t>(p >> 64);
  lo = static_cast<uint64_t>(p);
#endif
}

QUARVEL_HOT constexpr bool Normal(uint16_t se, uint64_t m) {
  return static_cast<uint16_t>((se & kMaxExp) - 1) < kMaxExp - 1 && (m & kTop) != 0;
}

QUARVEL_HOT constexpr bool RoundNormal(uint16_t sign, int32_t e, uint64_t m, uint64_t rest, Bits& out) {
  if (rest > kTop || (rest == kTop && (m & 1) != 0)) {
    if (++m == 0) {
      m = kTop;
      ++e;
    }
  }
  if (e < 1 || e >= kMaxExp) return false;
  out = {static_cast<uint16_t>(sign | e), m};
  return true;
}

QUARVEL_HOT constexpr bool FastMul(Bits a, Bits b, Bits& out) {
  if (!Normal(a.se, a.m) || !Normal(b.se, b.m)) return false;
  int32_t e = (a.se & kMaxExp) + (b.se & kMaxExp) - kBias + 1;
  uint64_t hi = 0, lo = 0;
  MulWide(a.m, b.m, hi, lo);
  if ((hi & kTop) == 0) {
    hi = (hi << 1) | (lo >> 63);
    lo <<= 1;
    --e;
  }
  return RoundNormal(static_cast<uint16_t>((a.se ^ b.se) & 0x8000), e, hi, lo, out);
}

QUARVEL_HOT constexpr bool FastAdd(Bits a, Bits b, Bits& out) {
  if (!Normal(a.se, a.m) || !Normal(b.se, b.m)) return false;
  int32_t ea = a.se & kMaxExp, eb = b.se & kMaxExp;
  if (ea < eb || (ea == eb && a.m < b.m)) {
    const Bits t = a;
    a = b;
    b = t;
    const int32_t te = ea;
    ea = eb;
    eb = te;
  }
  const int32_t d = ea - eb;
  if (d >= 66) {  // b lies below a quarter of a's last unit
    out = a;
    return true;
  }
  // b aligned to a: (yh:yl) with a's mantissa as the high word; at d = 65
  // the one bit that falls off is kept as a sticky bit.
  uint64_t yh = 0, yl = 0;
  if (d == 0) {
    yh = b.m;
  } else if (d < 64) {
    yh = b.m >> d;
    yl = b.m << (64 - d);
  } else if (d == 64) {
    yl = b.m;
  } else {
    yl = (b.m >> 1) | (b.m & 1);
  }
  const uint16_t sign = a.se & 0x8000;
  if ((a.se ^ b.se) & 0x8000) {
    const uint64_t lo = 0 - yl;
    uint64_t hi = a.m - yh - (yl != 0 ? 1 : 0);
    if ((hi & kTop) != 0) return RoundNormal(sign, ea, hi, lo, out);
    if (hi == 0) {
      if (lo != 0) return false;  // deep cancellation: the general path
      out = Zero(false);
      return true;
    }
    const int lz = std::countl_zero(hi);
    hi = (hi << lz) | (lo >> (64 - lz));
    return RoundNormal(sign, ea - lz, hi, lo << lz, out);
  }
  const uint64_t hi = a.m + yh;
  if (hi < a.m)  // carry out: one more bit
    return RoundNormal(sign, ea + 1, kTop | (hi >> 1), (hi << 63) | (yl >> 1) | (yl & 1), out);
  return RoundNormal(sign, ea, hi, yl, out);
}

// -1, 0, 1 for less, equal, greater; 2 when unordered (a NaN).
[[gnu::noinline]] constexpr int Compare(const Parts& a, const Parts& b) {
  if (a.kind == Kind::NaN || b.kind == Kind::NaN || a.kind == Kind::Unsupported || b.kind == Kind::Unsupported)
    return 2;
  if (a.kind == Kind::Zero && b.kind == Kind::Zero) return 0;
  // Magnitudes in order: zero, finite by (exp, m), infinity.
  auto rank = [](const Parts& p) { return p.kind == Kind::Zero ? 0 : p.kind == Kind::Finite ? 1 : 2; };
  int mag = 0;
  if (rank(a) != rank(b)) {
    mag = rank(a) < rank(b) ? -1 : 1;
  } else if (a.kind == Kind::Finite) {
    if (a.exp != b.exp) mag = a.exp < b.exp ? -1 : 1;
    else if (a.m != b.m) mag = a.m < b.m ? -1 : 1;
  }
  const bool sa = a.kind != Kind::Zero && a.sign, sb = b.kind != Kind::Zero && b.sign;
  if (sa != sb) return sa ? -1 : 1;
  return sa ? -mag : mag;
}

constexpr Bits FromInt(int32_t v) {
  if (v == 0) return Zero(false);
  const bool sign = v < 0;
  const uint64_t mag = sign ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
  return RoundPack(sign, kBias + 63, U128(mag) << 64);
}

constexpr Bits FromSingle(uint32_t f) {
  const bool sign = (f >> 31) != 0;
  const int32_t e = static_cast<int32_t>((f >> 23) & 0xFF);
  const uint32_t frac = f & 0x7FFFFF;
  if (e == 0xFF) {
    if (frac == 0) return Infinity(sign);
    return {static_cast<uint16_t>((sign ? 0x8000 : 0) | kMaxExp), kTop | kQuiet | (uint64_t(frac) << 40)};
  }
  if (e == 0) {
    if (frac == 0) return Zero(sign);
    return RoundPack(sign, kBias - 86, U128(frac) << 64);
  }
  return RoundPack(sign, kBias + e - 87, U128(frac | 0x800000u) << 64);
}

constexpr Bits FromDouble(uint64_t d) {
  const bool sign = (d >> 63) != 0;
  const int32_t e = static_cast<int32_t>((d >> 52) & 0x7FF);
  const uint64_t frac = d & 0xFFFFFFFFFFFFFu;
  if (e == 0x7FF) {
    if (frac == 0) return Infinity(sign);
    return {static_cast<uint16_t>((sign ? 0x8000 : 0) | kMaxExp), kTop | kQuiet | (frac << 11)};
  }
  if (e == 0) {
    if (frac == 0) return Zero(sign);
    return RoundPack(sign, kBias - 1011, U128(frac) << 64);
  }
  return RoundPack(sign, kBias + e - 1012, U128(frac | (uint64_t(1) << 52)) << 64);
}

// The double nearest to a finite value (ties to even, gradual underflow).
inline double ToDouble(const Parts& p) {
  const int32_t e = p.exp - kBias;  // of the leading bit
  const int32_t shift = e >= -1022 ? 11 : 11 + (-1022 - e);
  uint64_t q = 0;
  if (shift < 64) {
    q = p.m >> shift;
    const uint64_t rest = p.m & ((uint64_t(1) << shift) - 1), half = uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  } else if (shift == 64) {
    q = p.m > kTop ? 1 : 0;
  }
  const double v = __builtin_ldexp(static_cast<double>(q), e - 63 + shift);
  return p.sign ? -v : v;
}

// The x87's fistp to a 32-bit integer: out of range, infinite or NaN gives
// the integer indefinite 80000000h.
constexpr int32_t ToInt32(const Parts& p, bool nearest) {
  constexpr int32_t kIndefiniteInt = INT32_MIN;
  if (p.kind == Kind::Zero) return 0;
  if (p.kind != Kind::Finite) return kIndefiniteInt;
  const int32_t fraction = kBias + 63 - p.exp;  // bits of m below the binary point
  if (fraction <= 0) return kIndefiniteInt;
  uint64_t whole = 0;
  bool up = false;
  if (fraction >= 65) {
    up = false;  // below one half
  } else if (fraction == 64) {
    up = nearest && p.m > kTop;
  } else {
    whole = p.m >> fraction;
    const uint64_t rest = p.m & ((uint64_t(1) << fraction) - 1);
    const uint64_t half = uint64_t(1) << (fraction - 1);
    up = nearest && (rest > half || (rest == half && (whole & 1) != 0));
  }
  whole += up ? 1 : 0;
  if (p.sign) {
    if (whole > 0x80000000u) return kIndefiniteInt;
    return static_cast<int32_t>(0 - static_cast<int64_t>(whole));
  }
  if (whole > 0x7FFFFFFFu) return kIndefiniteInt;
  return static_cast<int32_t>(whole);
}

// Sine and cosine of value = sign, se, m, correctly rounded (extended_trig.cpp).
Bits Sine(uint16_t se, uint64_t m);
Bits Cosine(uint16_t se, uint64_t m);
}  // namespace extended_detail

// The extended real in integers: the layout is the x87's in memory (mantissa,
// then the sign/exponent word).
class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  constexpr SoftExtended(int32_t v) : SoftExtended(extended_detail::FromInt(v)) {}  // NOLINT: exact
  constexpr SoftExtended(float v)  // NOLINT: exact
      : SoftExtended(extended_detail::FromSingle(std::bit_cast<uint32_t>(v))) {}
  // A double only when asked for (exact, as the x87's fld); long doubles not
  // at all: the programs' constants are given by their bits.
  explicit constexpr SoftExtended(double v) : SoftExtended(extended_detail::FromDouble(std::bit_cast<uint64_t>(v))) {}
  SoftExtended(long double) = delete;

  static constexpr SoftExtended FromBits(uint16_t signExponent, uint64_t mantissa) {
    return SoftExtended(extended_detail::Bits{signExponent, mantissa});
  }
  // The nearest double (as the x87's fst), and the value as the host's long
  // double (exact where that has 64 bits or more) for what the host shows.
  explicit operator double() const;
  explicit operator long double() const;
  constexpr uint16_t SignExponent() const { return se_; }
  constexpr uint64_t Mantissa() const { return m_; }

  QUARVEL_HOT friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    if (extended_detail::Bits r; extended_detail::FastAdd(a.bits(), b.bits(), r)) return SoftExtended(r);
    return SoftExtended(extended_detail::Add(a.parts(), b.parts()));
  }
  QUARVEL_HOT friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    if (extended_detail::Bits r; extended_detail::FastAdd(a.bits(), (-b).bits(), r)) return SoftExtended(r);
    return SoftExtended(extended_detail::Sub(a.parts(), b.parts()));
  }
  QUARVEL_HOT friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
    if (extended_detail::Bits r; extended_detail::FastMul(a.bits(), b.bits(), r)) return SoftExtended(r);
    return SoftExtended(extended_detail::Mul(a.parts(), b.parts()));
  }
  friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
    return SoftExtended(extended_detail::Div(a.parts(), b.parts()));
  }
  constexpr SoftExtended operator-() const { return FromBits(static_cast<uint16_t>(se_ ^ 0x8000), m_); }
  constexpr SoftExtended operator+() const { return *this; }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  friend constexpr bool operator==(SoftExtended a, SoftExtended b) { return Cmp(a, b) == 0; }
  friend constexpr bool operator!=(SoftExtended a, SoftExtended b) { return Cmp(a, b) != 0; }
  friend constexpr bool operator<(SoftExtended a, SoftExtended b) { return Cmp(a, b) == -1; }
  friend constexpr bool operator>(SoftExtended a, SoftExtended b) { return Cmp(a, b) == 1; }
  friend constexpr bool operator<=(SoftExtended a, SoftExtended b) {
    const int c = Cmp(a, b);
    return c == -1 || c == 0;
  }
  friend constexpr bool operator>=(SoftExtended a, SoftExtended b) {
    const int c = Cmp(a, b);
    return c == 1 || c == 0;
  }

  constexpr int32_t TruncToInt32() const { return extended_detail::ToInt32(parts(), false); }
  constexpr int32_t RoundToInt32() const { return extended_detail::ToInt32(parts(), true); }

 private:
  explicit constexpr SoftExtended(extended_detail::Bits b) : m_(b.m), se_(b.se) {}
  constexpr extended_detail::Parts parts() const { return extended_detail::Unpack(se_, m_); }
  constexpr extended_detail::Bits bits() const { return {se_, m_}; }
  QUARVEL_HOT static constexpr int Cmp(SoftExtended a, SoftExtended b) {
    using extended_detail::Normal;
    if (Normal(a.se_, a.m_) && Normal(b.se_, b.m_)) {
      if (a.se_ == b.se_ && a.m_ == b.m_) return 0;
      const bool less = (a.se_ & 0x7FFF) != (b.se_ & 0x7FFF) ? (a.se_ & 0x7FFF) < (b.se_ & 0x7FFF) : a.m_ < b.m_;
      if ((a.se_ ^ b.se_) & 0x8000) return (a.se_ & 0x8000) ? -1 : 1;
      return ((a.se_ & 0x8000) != 0) == less ? 1 : -1;
    }
    return extended_detail::Compare(a.parts(), b.parts());
  }

  uint64_t m_ = 0;
  uint16_t se_ = 0;
};

inline SoftExtended::operator double() const {
  const extended_detail::Parts p = parts();
  switch (p.kind) {
    case extended_detail::Kind::Zero: return p.sign ? -0.0 : 0.0;
    case extended_detail::Kind::Inf: return p.sign ? -__builtin_inf() : __builtin_inf();
    case extended_detail::Kind::Finite: return extended_detail::ToDouble(p);
    default: return __builtin_nan("");
  }
}

inline SoftExtended::operator long double() const {
  const extended_detail::Parts p = parts();
  switch (p.kind) {
    case extended_detail::Kind::Zero: return p.sign ? -0.0L : 0.0L;
    case extended_detail::Kind::Inf: return p.sign ? -__builtin_infl() : __builtin_infl();
    case extended_detail::Kind::Finite: {
      const long double v = __builtin_ldexpl(static_cast<long double>(p.m), p.exp - extended_detail::kBias - 63);
      return p.sign ? -v : v;
    }
    default: return __builtin_nanl("");
  }
}

inline SoftExtended Sin(SoftExtended x) {
  const auto b = extended_detail::Sine(x.SignExponent(), x.Mantissa());
  return SoftExtended::FromBits(b.se, b.m);
}
inline SoftExtended Cos(SoftExtended x) {
  const auto b = extended_detail::Cosine(x.SignExponent(), x.Mantissa());
  return SoftExtended::FromBits(b.se, b.m);
}
constexpr int32_t TruncToInt32(SoftExtended x) { return x.TruncToInt32(); }
constexpr int32_t RoundToInt32(SoftExtended x) { return x.RoundToInt32(); }
constexpr uint16_t SignExponentOf(SoftExtended x) { return x.SignExponent(); }
constexpr uint64_t MantissaOf(SoftExtended x) { return x.Mantissa(); }

#ifdef QUARVEL_HAVE_X87
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64, "x86 long double is the x87 extended real");

namespace extended_detail {
struct X87Image {
  unsigned char b[sizeof(long double)];
};
}  // namespace extended_detail

constexpr long double X87FromBits(uint16_t signExponent, uint64_t mantissa) {
  extended_detail::X87Image r{};
  for (int i = 0; i < 8; ++i) r.b[i] = static_cast<unsigned char>(mantissa >> (8 * i));
  r.b[8] = static_cast<unsigned char>(signExponent);
  r.b[9] = static_cast<unsigned char>(signExponent >> 8);
  return std::bit_cast<long double>(r);
}
constexpr uint64_t MantissaOf(long double x) {
  const auto r = std::bit_cast<extended_detail::X87Image>(x);
  uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | r.b[i];
  return m;
}
constexpr uint16_t SignExponentOf(long double x) {
  const auto r = std::bit_cast<extended_detail::X87Image>(x);
  return static_cast<uint16_t>(r.b[8] | (r.b[9] << 8));
}

// fistp: the current rounding mode, nearest-even unless someone changed it.
inline int32_t RoundToInt32(long double x) {
  int32_t r;
  __asm__("fistpl %0" : "=m"(r) : "t"(x) : "st");
  return r;
}
// fistp with truncation, as the conversion of the language; out of range the
// x87's integer indefinite.
inline int32_t TruncToInt32(long double x) {
  if (x > -2147483649.0L && x < 2147483648.0L) return static_cast<int32_t>(x);
  return INT32_MIN;
}
inline long double Sin(long double x) {
  const auto b = extended_detail::Sine(SignExponentOf(x), MantissaOf(x));
  return X87FromBits(b.se, b.m);
}
inline long double Cos(long double x) {
  const auto b = extended_detail::Cosine(SignExponentOf(x), MantissaOf(x));
  return X87FromBits(b.se, b.m);
}
#endif

// The host's long double rounded to nearest: exact on x86, for tests and
// host code that write values as long double literals.
inline SoftExtended SoftFromHost(long double x) {
#if __LDBL_MANT_DIG__ == 64
  const auto r = std::bit_cast<std::array<unsigned char, sizeof(long double)>>(x);
  uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | r[i];
  return SoftExtended::FromBits(static_cast<uint16_t>(r[8] | (r[9] << 8)), m);
#elif __LDBL_MANT_DIG__ == 113
  using namespace extended_detail;
  const bool sign = __builtin_signbit(x) != 0;
  if (__builtin_isnan(x)) return SoftExtended::FromBits(kIndefiniteSE, kIndefiniteM);
  if (__builtin_isinf(x)) return SoftExtended::FromBits(Infinity(sign).se, kTop);
  if (x == 0) return SoftExtended::FromBits(sign ? 0x8000 : 0, 0);
  int e = 0;
  const long double t = __builtin_ldexpl(__builtin_frexpl(sign ? -x : x, &e), 64);  // [2^63, 2^64)
  const uint64_t hi = static_cast<uint64_t>(t);
  const uint64_t lo = static_cast<uint64_t>(__builtin_ldexpl(t - static_cast<long double>(hi), 64));
  const Bits b = RoundPack(sign, kBias + e - 1, (U128(hi) << 64) | lo);
  return SoftExtended::FromBits(b.se, b.m);
#else
#error "no long double of 64 bits or more"
#endif
}

#ifdef QUARVEL_EXTENDED_SOFT
using Extended = SoftExtended;
inline Extended ExtendedFromHost(long double x) { return SoftFromHost(x); }
constexpr Extended ExtendedFromBits(uint16_t signExponent, uint64_t mantissa) {
  return SoftExtended::FromBits(signExponent, mantissa);
}
#else
using Extended = long double;
inline Extended ExtendedFromHost(long double x) { return x; }
constexpr Extended ExtendedFromBits(uint16_t signExponent, uint64_t mantissa) {
  return X87FromBits(signExponent, mantissa);
}
#endif
