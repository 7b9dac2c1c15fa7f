// Extended values written as decimals in tests: 1.9_x is the extended value
// nearest 1.9 (exact reading on x86, the binary128 reading rounded elsewhere).
// The programs give their constants by bits instead.
#pragma once
#include <ostream>

#include "pc/extended.h"

inline Extended operator""_x(long double v) { return ExtendedFromHost(v); }
inline Extended operator""_x(unsigned long long v) { return Extended(static_cast<int32_t>(v)); }

#ifdef QUARVEL_EXTENDED_SOFT
inline std::ostream& operator<<(std::ostream& os, SoftExtended x) { return os << static_cast<double>(x); }
#endif
