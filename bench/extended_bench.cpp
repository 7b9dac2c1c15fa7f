// The extended reals: the cost of each operation in the software type
// against the x87 (side by side, same operands), and sine and cosine of the
// x87 (fsin, fcos) and of the C library against the correctly rounded ones,
// on the weed's angles and on a large sample. Release build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "pc/extended.h"

namespace {

// Operands as a program meets them: normal values of moderate size.
struct Pairs {
  std::vector<SoftExtended> soft;
#ifdef QUARVEL_HAVE_X87
  std::vector<long double> hard;
#endif
  Pairs() {
    uint64_t z = 0x1234567u;
    for (int i = 0; i < 2048; ++i) {
      z = z * 6364136223846793005u + 1442695040888963407u;
      const uint16_t se = static_cast<uint16_t>(((z >> 62) & 1 ? 0x8000 : 0) | (0x3FFF - 8 + ((z >> 40) & 15)));
      const uint64_t m = (z ^ (z << 17)) | 0x8000000000000000u;
      soft.push_back(SoftExtended::FromBits(se, m));
#ifdef QUARVEL_HAVE_X87
      hard.push_back(X87FromBits(se, m));
#endif
    }
  }
};
const Pairs kPairs;

template <typename T, typename Op>
void Run(benchmark::State& state, const std::vector<T>& v, Op op) {
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      T r = op(v[i], v[i + 1]);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(v.size() - 1));
}

#define EXTENDED_OP(name, expr)                                                                        \
  void BM_Soft_##name(benchmark::State& s) {                                                           \
    Run(s, kPairs.soft, []([[maybe_unused]] SoftExtended a, [[maybe_unused]] SoftExtended b) { return expr; });                          \
  }                                                                                                    \
  BENCHMARK(BM_Soft_##name);                                                                           \
  X87_OP(name, expr)

#ifdef QUARVEL_HAVE_X87
#define X87_OP(name, expr)                                                                        \
  void BM_X87_##name(benchmark::State& s) {                                                       \
    Run(s, kPairs.hard, []([[maybe_unused]] long double a, [[maybe_unused]] long double b) { return expr; });                       \
  }                                                                                               \
  BENCHMARK(BM_X87_##name);
#else
#define X87_OP(name, expr)
#endif

EXTENDED_OP(Add, a + b)
EXTENDED_OP(Multiply, a * b)
EXTENDED_OP(Divide, a / b)
EXTENDED_OP(Less, decltype(a)(a < b ? 1 : 0))
EXTENDED_OP(Round, decltype(a)(RoundToInt32(a * b)))
EXTENDED_OP(Sine, Sin(a))

#ifdef QUARVEL_HAVE_X87
long double X87Sin(long double x) {
  long double r;
  __asm__("fsin" : "=t"(r) : "0"(x));
  return r;
}
long double X87Cos(long double x) {
  long double r;
  __asm__("fcos" : "=t"(r) : "0"(x));
  return r;
}
void BM_X87_fsin(benchmark::State& s) {
  Run(s, kPairs.hard, [](long double a, long double) { return X87Sin(a); });
}
BENCHMARK(BM_X87_fsin);
void BM_Libc_sinl(benchmark::State& s) {
  Run(s, kPairs.hard, [](long double a, long double) { return sinl(a); });
}
BENCHMARK(BM_Libc_sinl);

// Units in the last place between two results (same binade or neighbours).
double Ulps(long double a, long double b) {
  if (a == b) return 0;
  const long double ulp = std::ldexp(1.0L, std::ilogb(std::fabs(a) > std::fabs(b) ? a : b) - 63);
  return static_cast<double>(std::fabs(a - b) / ulp);
}

struct Tally {
  const char* name;
  long different = 0;
  double worst = 0;
  void Add(long double got, long double right) {
    const double u = Ulps(got, right);
    if (u != 0) ++different;
    if (u > worst) worst = u;
  }
};

void Compare(long double x, Tally* t, bool show) {
  const long double s = Sin(x), c = Cos(x);
  const long double got[4] = {X87Sin(x), X87Cos(x), sinl(x), cosl(x)};
  const long double right[4] = {s, c, s, c};
  for (int k = 0; k < 4; ++k) {
    t[k].Add(got[k], right[k]);
    if (show && got[k] != right[k])
      std::printf("  %-8s x = %04X:%016llX: %04X:%016llX, correctly rounded %04X:%016llX (%.3g ulp)\n", t[k].name,
                  SignExponentOf(x), static_cast<unsigned long long>(MantissaOf(x)), SignExponentOf(got[k]),
                  static_cast<unsigned long long>(MantissaOf(got[k])), SignExponentOf(right[k]),
                  static_cast<unsigned long long>(MantissaOf(right[k])), Ulps(got[k], right[k]));
  }
}

// The weed's angles: pi/2 + j 0.9 for j = -4..4, each reached by its chain
// of turns in extended arithmetic, as the growth computes them.
void BM_TrigAgainstHardware(benchmark::State& state) {
  for (auto _ : state) {
    Tally weed[4] = {{"fsin"}, {"fcos"}, {"sinl"}, {"cosl"}};
    Tally sample[4] = {{"fsin"}, {"fcos"}, {"sinl"}, {"cosl"}};
    const long double start = X87FromBits(0x3FFF, 0xC90FDAA22168C235u);
    const long double turn = X87FromBits(0x3FFE, 0xE666666666666666u);
    std::printf("Differences on the weed's angles (pi/2 + j*0.9, j = -4..4):\n");
    for (int j = -4; j <= 4; ++j) {
      long double a = start;
      for (int k = 0; k < (j < 0 ? -j : j); ++k) a = j < 0 ? a - turn : a + turn;
      Compare(a, weed, true);
    }
    uint64_t z = 0xABCDEFu;
    const long n = state.range(0);
    for (long i = 0; i < n; ++i) {
      z = z * 6364136223846793005u + 1442695040888963407u;
      const long double u = static_cast<long double>(z >> 11) * 0x1p-53L;
      Compare((i & 1 ? -8 : 8) * u, sample, false);  // |x| < 8, the weed's range and more
    }
    for (int k = 0; k < 4; ++k) {
      state.counters[std::string(weed[k].name) + "_weed_diffs"] = static_cast<double>(weed[k].different);
      state.counters[std::string(sample[k].name) + "_sample_diffs"] = static_cast<double>(sample[k].different);
      state.counters[std::string(sample[k].name) + "_max_ulp"] = sample[k].worst;
    }
  }
}
BENCHMARK(BM_TrigAgainstHardware)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
#endif

}  // namespace
