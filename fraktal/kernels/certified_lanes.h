// The certified kernel, written once over a vector type; each instruction
// set includes it in a file of its own, compiled for that set, inside an
// unnamed namespace (the kernel calls nothing outside this file, so no code
// built for one set can end up running on a processor without it).
//
// Why a decided count is the extended count.
//
// z~ = x~ + i·y~ is the orbit of the extended iteration of the point c~ (the
// plain loop's), z^ the orbit of c^ = c~ rounded to double, computed in
// double with the same operations in the same order (nothing fused). u =
// 2^-53 and u' = 2^-64 = u/2048 are the unit roundoffs, |.| the complex
// modulus and |c|1 = |cx| + |cy|. The kernel carries e >= |z~ - z^| from step
// to step, and takes an upper bound r of |z^| from the instruction set (the
// root of the test value; see RootBound).
//
// 1. Start. z~0 - z^0 = c~ - c^; each part is exact in extended (it is the
//    tail the rounding drops), so e0 = |c~x - c^x| + |c~y - c^y|, rounded up.
// 2. Rounding. fl(v) = v(1 + d) with |d| <= u, and |fl(v) - v| <= u|fl(v)|,
//    unless the result is subnormal, which adds at most 2^-1075 absolute.
//    Let a = x^², b = y^², s = a + b exactly and sm = fl(fl(a) + fl(b)), the
//    double test value: |sm - s| <= u(2 + u)s and s <= sm(1 + 2.0001u).
// 3. The test. The extended test value T~ = fl'(fl'(x~²) + fl'(y~²)) has
//      |T~ - |z~|²| <= 2.0001u'|z~|²,   ||z~|² - |z^|²| <= e(2r + e) =: er,
//    and |z~|² <= (|z^| + e)² <= s + er, so
//      |T~ - sm| <= er(1 + 0.001u) + 2.002u·sm + 3·2^-1075 =: D.
//    If sm - D > B the extended orbit escapes at this step (T~ > B); if
//    sm + D < B it does not (T~ < B); otherwise the point is undecided. With
//    t = fl(2RK·r' + 2e), K = 1 + 2^-32 and R·r' >= r the instruction set's
//    root bound, the kernel tests
//      fl(e·t + sm) < B(1 - 5u)  and  fl(fl((1 - 4u)·sm) - e·t) > B.
//    Rounding is monotone and both right sides are doubles, so the first
//    gives (e·t + sm)(1 + 4u) < B and the second fl((1 - 4u)·sm) - e·t > B.
//    Now e·t >= (1 - u)²(2RK·r'·e + 2e²) >= (1 + 2^-33)·er (t and a product
//    without fused operations take at most two roundings), and K's margin
//    covers 0.001u·er; 4u covers 2.002u·sm with its own rounding; and
//    e·t >= 2e·R·r' >= 2^-959 (e >= 2^-900, R·r' >= 2^-60) puts that margin
//    far above the subnormal terms. So the first test gives sm + D < B and the
//    second sm - D > B.
//    The lanes carry E = 2e, which saves the doubling in t: the kernel takes
//    t = fl(2RK·r' + E), the same value, and tests at every step whether the
//    lanes go on with E·t in place of e·t. E·t >= e·t and rounding is
//    monotone, so a lane that passes goes on. A lane that fails stops, and
//    its escape test is made with e = E/2 itself (halving is exact): it
//    escapes or is undecided (a point near the bail-out may be left
//    undecided a step sooner, never decided wrong).
// 4. The step. z~' = z~² + c~ + p~ and z^' = z^² + c^ + p^, p the roundings.
//    x^' = fl(fl(fl(a) - fl(b)) + c^x) lies within u(2 + u)s + u|x^'| of
//    a - b + c^x; y^' = fl(fl((x^·2)·y^) + c^y) within u·s + u|y^'| of
//    2x^y^ + c^y (|2xy| <= x² + y²). As |x² - y²| + |2xy| <= √2(x² + y²),
//    |x^'| + |y^'| <= (1 + u)²(√2 + u)s + (1 + u)|c^|1, so
//      |p^| <= |p^x| + |p^y| <= 4.4144u·sm + 1.0001u|c^|1 + 6·2^-1075,
//    and in extended, with |z~|² <= s + er,
//      |p~| <= 0.0022u(sm + er) + 0.0005u|c^|1 + 6·2^-16446.
//    With |z~² - z^²| = |z~ - z^|·|z~ + z^| <= e(2|z^| + e):
//      |z~' - z^'| <= er(1 + 0.0022u) + 4.417u·sm + e0 + 1.0006u|c^|1 + 6·2^-1075.
//    The kernel takes e' = fl(e·t + fl(4.5u·sm + cc)), the point's constant
//    cc >= (e0 + 1.01u|c^|1)(1 + 2^-40) + 2^-901, cc >= 2^-900 (CertifiedCounts); its
//    roundings and the subnormal terms vanish in the margins of e·t, 4.5u
//    and 2^-900 as in 3. In the lanes' E = 2e this is
//    E' = fl(E·t + fl(9u·sm + 2cc)): every operand is doubled, which is
//    exact, and so is every result but a subnormal fl(9u·sm), whose error
//    (2^-1075) vanishes in the margin of 2cc >= 2^-899.
// 5. Range. A test that can decide has sm < 2^67, where the roots are
//    good: at step 0 sm is about |c|² with |c|1 <= 2^32 (CertifiedCounts
//    leaves larger points undecided), and later the step before went on, so
//    |z^| < 2^16 there and |z^| < 2^33 now (B <= 2^32, CertifiedApplies).
//    So only the bound can overflow: e·t is then inf or NaN, neither test
//    passes (every comparison with NaN is false), and the point is
//    undecided, never decided.
// 6. The count. At step i < maxIter each lane is decided escaping (count i),
//    decided going on (to step i + 1) or undecided. A lane that goes on
//    through step maxIter - 1 has count maxIter, whatever step maxIter gives,
//    as in the plain loop. So every count the kernel gives is the extended
//    iteration's. (The exact cycle test of the extended kernels proves
//    nothing here; orbits inside the set simply run to the bound.)
//
// Lanes are refilled as their orbits finish: all lanes run on one step
// counter, each from the step it started at, up to the first step at which
// some lane stops or reaches the bound.
//
// An instruction set supplies: Isa::V, a vector of Isa::kWidth doubles
// (GCC vector type), kGroups such vectors side by side; Splat, Load, Store;
// MulAdd(a, b, c) = a·b + c with one or two roundings; RootBound(sm) = r'
// with kRootFactor·r' at least √s (see 2) for every sm below 2^120 (see 5),
// and at least 2^-60; Below(a, b), the bits of the lanes where a < b (false
// where either is NaN).

namespace {

constexpr double kU = 0x1p-53;
constexpr double kK = 1 + 0x1p-32;

// What every step of a column tests and bounds with, in every lane.
template <class Isa>
struct StepConstants {
  using V = typename Isa::V;
  V cx, bail, bailDown, twoRK, down, u9;
  StepConstants(double x, double bailOut)
      : cx(Isa::Splat(x)),
        bail(Isa::Splat(bailOut)),
        bailDown(Isa::Splat(bailOut * (1 - 5 * kU))),  // times 1 + 4u at most B
        twoRK(Isa::Splat(2 * Isa::kRootFactor * kK)),
        down(Isa::Splat(1 - 4 * kU)),
        u9(Isa::Splat(9 * kU)) {}
};

// One step of a vector of lanes (3 and 4): the test of z^ against the bound
// E = 2e, then z^ and E moved on to the next step. Returns the lanes that go
// on; eo (E before the step), t and sm stay for the escape test of a lane
// that stops (Escapes).
template <class Isa>
[[gnu::always_inline]] inline unsigned Step(const StepConstants<Isa>& k, typename Isa::V& x, typename Isa::V& y,
                                            typename Isa::V& e, typename Isa::V cy, typename Isa::V cc,
                                            typename Isa::V& sm, typename Isa::V& eo, typename Isa::V& t) {
  const typename Isa::V x2 = x * x;
  const typename Isa::V y2 = y * y;
  sm = x2 + y2;
  // E·t = E·(2RK·r + E) >= K·e(2r + e) with E = 2e: E reaches the next E through two operations.
  eo = e;
  t = Isa::MulAdd(k.twoRK, Isa::RootBound(sm), e);
  const unsigned goesOn = Isa::Below(Isa::MulAdd(e, t, sm), k.bailDown);
  e = Isa::MulAdd(e, t, Isa::MulAdd(k.u9, sm, cc));
  y = (x * 2) * y + cy;
  x = (x2 - y2) + k.cx;
  return goesOn;
}

// The lanes of a Step that escape there, tested with e = E/2 itself.
template <class Isa>
[[gnu::always_inline]] inline unsigned Escapes(const StepConstants<Isa>& k, typename Isa::V eo, typename Isa::V t,
                                               typename Isa::V sm) {
  return Isa::Below(k.bail, Isa::MulAdd(-(eo * 0.5), t, k.down * sm));
}

// The certified kernel K (its row in table.h gives the lanes and vectors).
template <Kernel K, class Isa>
int CertifiedLanes(const CertifiedColumn& c, const int* rows, int n, int* undecided) {
  using V = typename Isa::V;
  constexpr int W = Isa::kWidth;
  constexpr int G = Isa::kGroups;  // vectors side by side, so that one runs while another waits
  static_assert(RowOf(K).run != nullptr && RowOf(K).lanes == W && RowOf(K).vectors == G,
                "the kernel's row in table.h gives its lanes and vectors");
  constexpr int N = W * G;
  static_assert(N <= 16);
  constexpr int kIdleBase = 1 << 30;  // an idle lane never reaches its bound
  alignas(64) double xs[N], ys[N], es[N], cys[N], ccs[N];
  int row[N], base[N];
  int next = 0, active = 0, left = 0, step = 0;

  auto fill = [&](int l) {
    if (next < n) {
      const int k = rows[next++];
      row[l] = k;
      base[l] = step;
      xs[l] = c.cx;
      ys[l] = cys[l] = c.cy[k];
      es[l] = 2 * c.e0[k];  // E = 2e, see 3
      ccs[l] = 2 * c.cc[k];
      ++active;
    } else {  // the orbit of 0 stays 0 and passes every test
      row[l] = -1;
      base[l] = kIdleBase;
      xs[l] = ys[l] = cys[l] = 0;
      es[l] = ccs[l] = 0x1p-899;
    }
  };
  for (int l = 0; l < N; ++l) fill(l);

  const StepConstants<Isa> k(c.cx, c.bailOut);
  // The first step at which some lane reaches its bound. A refilled lane's
  // bound lies at or beyond it, so it moves only when the lane that set it goes.
  auto firstBound = [&] {
    int first = kIdleBase;
    for (int l = 0; l < N; ++l) first = base[l] + c.maxIter < first ? base[l] + c.maxIter : first;
    return first;
  };
  int limit = firstBound();
  while (active > 0) {
    V x[G], y[G], e[G], cy[G], cc[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
      x[g] = Isa::Load(xs + g * W);
      y[g] = Isa::Load(ys + g * W);
      e[g] = Isa::Load(es + g * W);
      cy[g] = Isa::Load(cys + g * W);
      cc[g] = Isa::Load(ccs + g * W);
    }
    unsigned stopped = 0, escaped = 0;
    while (step < limit) {
      V sm[G], eo[G], t[G];
      unsigned goesOn = 0;
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) goesOn |= Step(k, x[g], y[g], e[g], cy[g], cc[g], sm[g], eo[g], t[g]) << (g * W);
      ++step;
      if (goesOn != (1u << N) - 1) {
        stopped = ~goesOn & ((1u << N) - 1);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) escaped |= Escapes(k, eo[g], t[g], sm[g]) << (g * W);
        break;
      }
    }
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
      Isa::Store(xs + g * W, x[g]);
      Isa::Store(ys + g * W, y[g]);
      Isa::Store(es + g * W, e[g]);
    }
    // Lanes that stopped at step - 1, then lanes through their bound.
    bool moved = step == limit;
    for (unsigned m = stopped; m != 0; m &= m - 1) {
      const int l = __builtin_ctz(m);
      if (row[l] < 0) continue;
      moved |= base[l] + c.maxIter == limit;
      if (escaped >> l & 1)
        c.counts[row[l]] = static_cast<int16_t>(step - 1 - base[l]);
      else
        undecided[left++] = row[l];
      --active;
      fill(l);
    }
    if (step == limit)  // before it no lane is through its bound
      for (int l = 0; l < N; ++l)
        if (row[l] >= 0 && step - base[l] == c.maxIter) {
          c.counts[row[l]] = static_cast<int16_t>(c.maxIter);
          --active;
          fill(l);
        }
    if (moved) limit = firstBound();
  }
  return left;
}

}  // namespace
