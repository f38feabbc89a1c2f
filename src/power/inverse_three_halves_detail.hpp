#pragma once

// The exact power's internals, for its own source, its tests and tools.
//
// The fast path works on the rounded square root s of x and the rounded
// product p = x·s, carrying each one's exact error term, then takes q = 1/p
// and one first-order correction c: q + c lies within 2^-100·q of x^-1.5.
// Where the interval of that width around q + c holds a rounding boundary,
// an exact decision in integer arithmetic picks the side.

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "power/error_free.hpp"
#include "power/inverse_three_halves.hpp"
#include "power/inverse_three_halves_seed.hpp"

namespace helioloop {

namespace three_halves {

// The error terms are exact only where each operation rounds to double: not
// on i686's x87, which keeps 64-bit significands between operations (the
// exact-power build computes in SSE2 there).
inline constexpr bool rounds_each_operation = FLT_EVAL_METHOD == 0;

// q + c approximates x^-1.5 within 2^-100·q.
struct Approximation {
  double q;
  double c;
};

// The widened bound the fast path tests with: it also covers the rounding of
// c ± bound itself.
inline constexpr double certainty_bound = 0x1p-98;

// The power's fast paths forced into their callers, so that a caller
// compiled for FMA (the exact-power build's FMA copy of the run) carries
// their fused multiply-adds as instructions, with Clang as with GCC.
#if defined(__GNUC__)
#define HELIOLOOP_POWER_INLINE [[gnu::always_inline]] inline
#else
#define HELIOLOOP_POWER_INLINE inline
#endif

// c − a·b rounded once, from Dekker's product a·b = p + e: c − p is exact
// where p lies within a factor of two of c (Sterbenz), and only the last
// difference rounds, not at all where the residual is representable.
HELIOLOOP_UNFUSED inline double dekker_residual(double c, double a, double b) {
  HELIOLOOP_UNFUSED_BODY
  double p = 0;
  double e = 0;
  error_free::product(a, b, p, e);
  return (c - p) - e;
}

// x with the low 26 bits of its significand cleared: its upper 27 bits,
// in one operation where the target has a floating-point AND.
inline double upper_bits(double x) {
  constexpr std::uint64_t keep = ~std::uint64_t{0x3ffffff};
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), _mm_castsi128_pd(_mm_set1_epi64x(static_cast<std::int64_t>(keep)))));
#else
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & keep);
#endif
}

// 1 − x·a rounded once, for a near 1/x: wherever |1 − x·a| <= 2^-27 and
// nothing overflows or underflows. Veltkamp's split of a stays off the
// chain from x, and x's halves take one AND and one subtraction instead of
// Veltkamp's four operations: xh of 27 bits and xl = x − xh of 26, against
// a's halves of 26 (ah, a multiple of 2^(ea−25)) and 26 with the sign (al,
// below 2^(ea−26)), so that each partial product is exact. With s the sum
// of x's and a's exponents (−1 or 0), 1 − xh·ah is exact (Sterbenz); less
// xl·ah it is 1 − x·a + xh·al + xl·al, a multiple of 2^(s−77) below
// 2^(s−24), exact; less xh·al, 1 − x·a + xl·al, a multiple of 2^(s−78)
// below 2^(s−25), exact; the last difference rounds once. Farther from 1/x
// each difference rounds within 2^-53 of itself, and the result stays
// within a few ulps of the residual.
HELIOLOOP_UNFUSED inline double dekker_near_one(double x, double a) {
  HELIOLOOP_UNFUSED_BODY
  double ah = 0;
  double al = 0;
  error_free::split(a, ah, al);
  const double xh = upper_bits(x);
  const double xl = x - xh;
  return (((1 - xh * ah) - xl * ah) - xh * al) - xl * al;
}

// a·b = p + e exactly (no overflow, no underflow of e).
template <Power products>
HELIOLOOP_POWER_INLINE void exact_product(double a, double b, double& p, double& e) {
  if constexpr (products == Power::exact_fma) {
    p = a * b;
    e = std::fma(a, b, -p);
  } else {
    error_free::product(a, b, p, e);
  }
}

// What a residual c − a·b is known to be: exact, as the residual x − s² of
// a rounded square root or 1 − q·p of a rounded reciprocal is, or rounded
// once. The arithmetic is the same; the Gappa models take an exact one as
// given.
enum class Residual { rounded, exact };

// c − a·b rounded once: with a fused multiply-add, or where c − a·b is
// exact (Sterbenz, a·b within a factor of two of c) less Dekker's exact
// error term.
template <Power products, Residual kind = Residual::rounded>
HELIOLOOP_POWER_INLINE double residual(double c, double a, double b) {
  if constexpr (products == Power::exact_fma) {
    return std::fma(-a, b, c);
  } else {
    return dekker_residual(c, a, b);
  }
}

// The fast paths' arithmetic is written once for any number type: doubles
// compute it, and the Gappa models are written out from it by a type that
// records each operation (tests/inverse_three_halves/gappa_model.cpp), so
// that no edit here leaves a proof passing that no longer models the code.
// No operation there takes two operands that are operations themselves, so
// that the record's order is the same with every compiler.
template <class Number>
struct Terms {
  Number q;
  Number c;
};

// For x in [2^-600, 2^600], where every term stays normal.
template <Power products, class Number>
HELIOLOOP_POWER_INLINE Terms<Number> approximate_terms(Number x) {
  using std::sqrt;
  const Number s = sqrt(x);
  const Number e1 = residual<products, Residual::exact>(x, s, s);  // x − s²
  Number p{};
  Number pl{};
  exact_product<products>(x, s, p, pl);  // x·s = p + pl
  // x·√x − p: x·(√x − s) ≈ x·e1/(2s) ≈ s·e1/2, both to first order.
  const Number d = pl + (s * e1) * 0.5;
  const Number q = 1 / p;
  const Number r = residual<products, Residual::exact>(1, q, p);  // 1 − q·p
  // 1/(p + d) = q/(1 − w) with w = r − q·d: the first-order term. With
  // u = 2^-53, |w| < 3u; left out are w² < 9u², d's own error < 8u² and
  // the roundings of w and c < 8u², each relative to q: below 2^-101
  // (Gappa: tests/inverse_three_halves/gappa/, 2^-101.39).
  const Number c = q * (r - q * d);
  return {q, c};
}

template <Power products>
HELIOLOOP_POWER_INLINE Approximation approximate(double x) {
  const Terms<double> t = approximate_terms<products>(x);
  return {t.q, t.c};
}

// Unsigned integers of up to ten 32-bit limbs, least significant first: the
// product of five 55-bit factors needs at most 275 bits. 32-bit limbs keep
// every partial product within 64 bits, on every target.
class Wide {
 public:
  explicit Wide(std::uint64_t v) : limbs_{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)} {}

  void multiply(std::uint64_t v) {
    const std::array<std::uint32_t, 2> f{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
    std::array<std::uint32_t, size> out{};
    for (std::size_t i = 0; i < size; ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < f.size() && i + j < size; ++j) {
        const std::uint64_t t = std::uint64_t{limbs_[i]} * f[j] + out[i + j] + carry;
        out[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      if (i + f.size() < size) {
        out[i + f.size()] = static_cast<std::uint32_t>(carry);
      }
    }
    limbs_ = out;
  }

  // Compared with 2^n: -1 below, 0 equal, +1 above.
  [[nodiscard]] int compare_power_of_two(int n) const {
    std::size_t top = size;
    while (top > 0 && limbs_[top - 1] == 0) {
      --top;
    }
    if (top == 0) {
      return -1;
    }
    const int highest = static_cast<int>(32 * (top - 1)) + static_cast<int>(std::bit_width(limbs_[top - 1])) - 1;
    if (highest != n) {
      return highest > n ? 1 : -1;
    }
    // The highest bit is 2^n: equal only if nothing lies below it.
    const auto top_bit = static_cast<std::uint32_t>(1) << (highest % 32);
    if (limbs_[top - 1] != top_bit) {
      return 1;
    }
    for (std::size_t i = 0; i + 1 < top; ++i) {
      if (limbs_[i] != 0) {
        return 1;
      }
    }
    return 0;
  }

 private:
  static constexpr std::size_t size = 10;
  std::array<std::uint32_t, size> limbs_;
};

// Exact decision: is x^-1.5 below k·2^e? x positive and finite, k < 2^55.
// Compares k²·m³ with a power of two, m the integer significand of x.
bool below(double x, std::uint64_t k, int e);

// The correctly rounded result from an approximation of x^-1.5·2^(3·scale)
// within 2^-98·q, for x positive and finite; the exact decision picks the side.
double decide(double x, Approximation a, int scale);

// Everything outside the fast range: the special arguments, and the scaled
// ones whose results overflow, underflow or whose terms would leave the
// normal range.
double off_range(double x);

inline constexpr std::uint64_t fast_low = 0x1a70000000000000;   // 2^-600
inline constexpr std::uint64_t fast_span = 0x4b00000000000000;  // up to 2^600

// Compared as doubles, so that x need not leave the floating-point
// registers (NaN fails both).
inline constexpr double fast_bottom = 0x1p-600;
inline constexpr double fast_top = 0x1p600;
inline bool in_fast_range(double x) { return x >= fast_bottom && x < fast_top; }
static_assert(std::bit_cast<std::uint64_t>(0x1p-600) == fast_low &&
              std::bit_cast<std::uint64_t>(0x1p600) == fast_low + fast_span);

// The fast path's result, and whether its rounding is certain: no rounding
// boundary within the bound of q + c.
struct FastResult {
  Approximation a;
  double value;
  bool certain;
};

template <Power products>
HELIOLOOP_POWER_INLINE FastResult fast(double x) {
  const Approximation a = approximate<products>(x);
  const double bound = a.q * certainty_bound;
  const double low = a.q + (a.c - bound);
  const double high = a.q + (a.c + bound);
  return {a, low, low == high};
}

template <Power products>
HELIOLOOP_POWER_INLINE double power(double x) {
  if (in_fast_range(x)) [[likely]] {
    const FastResult f = fast<products>(x);
    if (f.certain) [[likely]] {
      return f.value;
    }
    return decide(x, f.a, 0);
  }
  return off_range(x);
}

// The power with the exact decision made on every argument, certain or not.
double decided(double x);

// The orbit's path. A seed y of x^-1/2, from a polynomial or from the run's
// last steps, is refined without a division or a square root: with
// y² = A + B and y·A = H + L exactly, and r1 = 1 − x·A rounded once,
//
//   x^-1.5 = y³·(1 − r)^-3/2,  r = 1 − x·y² = r1 − x·B (to its rounding),
//   (1 − r)^-3/2 = 1 + 3/2·r + 15/8·r² + 35/16·r³ + 315/128·r⁴ + ...,
//
// so c = H·(3/2·w + r1²·(15/8 + 35/16·r1 + 315/128·r1²)) + (L + y·B), with
// w = r1 − x·B (B folded in to first order only), and H + c approximates
// x^-1.5. For |r1| <= 2^-20 its error stays below
// H·(2^-47·|r1| + 2^-99), the rounding of c ± that bound included:
// every product, sum and fused multiply-add above rounds within 2^-53 of
// its value, which adds up to at most 8·2^-52·|r1|·H; the series' tail
// beyond r⁴ is below 3·|r1|⁵ <= 2^-78·|r1|; H's and L + y·B's own
// roundings leave 2^-104·H. Gappa proves it binade by binade of |r1|
// (tests/inverse_three_halves/gappa/, with the lemmas it takes as given). Anything
// wider, a seed off by more than 2^-21, or an x outside the fast range falls
// back to the general path.

inline constexpr std::uint64_t orbit_low = std::bit_cast<std::uint64_t>(seed::low);
inline constexpr std::uint64_t orbit_span = std::bit_cast<std::uint64_t>(seed::high) - orbit_low;

inline bool in_orbit_range(double x) { return x >= seed::low && x <= seed::high; }

// a·b + c, fused where the products are.
template <Power products>
HELIOLOOP_POWER_INLINE double madd(double a, double b, double c) {
  if constexpr (products == Power::exact_fma) {
    return std::fma(a, b, c);
  } else {
    return a * b + c;
  }
}

// 1 − x·a rounded once, for a near 1/x (see dekker_near_one).
template <Power products>
HELIOLOOP_POWER_INLINE double near_one_residual(double x, double a) {
  if constexpr (products == Power::exact_fma) {
    return residual<products>(1, x, a);
  } else {
    return dekker_near_one(x, a);
  }
}

// The refinement's bound on |H + c − x^-1.5| relative to H, for a residual
// of size |r1| up to refine_limit.
inline constexpr double refine_limit = 0x1p-20;
inline constexpr double refine_slope = 0x1p-47;
inline constexpr double refine_floor = 0x1p-99;
template <Power products>
HELIOLOOP_POWER_INLINE double refine_bound(double size) {
  return madd<products>(size, refine_slope, refine_floor);
}

// x^-1/2 within 2^-23.4 (and its roundings) for x in the orbit's range:
// u = x·2^-74 is exact, and so is u − u0 (Sterbenz: u lies within a factor
// of two of u0).
template <Power products>
HELIOLOOP_POWER_INLINE double seed_root(double x) {
  const double t = x * 0x1p-74 - seed::u0;
  const double low = madd<products>(seed::c1, t, seed::c0);
  const double high = madd<products>(seed::c3, t, seed::c2);
  return madd<products>(t * t, high, low) * 0x1p-37;
}

struct Refined {
  Approximation a;  // q = H, c
  double bound;     // |H + c − x^-1.5| < bound
  double root;      // x^-1/2 within about 2^-52, for the next step's seed
  bool usable;      // the seed was close enough for the bound to hold
};

template <class Number>
struct OrbitTerms {
  Number h;  // q
  Number c;
  Number r1;
  Number root;
};

template <Power products, class Number>
HELIOLOOP_POWER_INLINE OrbitTerms<Number> refine_terms(Number x, Number y) {
  Number a{};
  Number b{};
  exact_product<products>(y, y, a, b);  // y² = A + B
  Number h{};
  Number l{};
  exact_product<products>(y, a, h, l);  // y·A = H + L
  // 1 − x·A rounded once: 1 − p is exact wherever |r1| <= 2^-20, p being
  // within a factor of two of 1.
  const Number r1 = residual<products>(1, x, a);
  const Number w = madd<products>(-x, b, r1);
  const Number lb = madd<products>(y, b, l);
  const Number r2 = r1 * r1;
  const Number q0 = madd<products>(r1, 35.0 / 16, 15.0 / 8);
  const Number q = madd<products>(r2, 315.0 / 128, q0);
  const Number w15 = w * 1.5;
  const Number inner = madd<products>(r2, q, w15);
  const Number c = madd<products>(h, inner, lb);
  // y·(1 − r)^-1/2 = y·(1 + r/2 + 3/8·r² + ...).
  const Number half = madd<products>(r2, 0.375, w * 0.5);
  const Number root = madd<products>(y, half, y);
  return {h, c, r1, root};
}

template <Power products>
HELIOLOOP_POWER_INLINE Refined refine(double x, double y) {
  const OrbitTerms<double> t = refine_terms<products>(x, y);
  const double size = std::fabs(t.r1);
  const bool usable = y > 0 && size <= refine_limit && in_fast_range(x);
  return {{t.h, t.c}, t.h * refine_bound<products>(size), t.root, usable};
}

// The short form, for a seed close enough that |r1| <= 2^-26, as the run's
// carried one is (about 2^-43): the series' terms beyond 15/8·r1² then stay
// below 2^-50·|r1|, and with w = r1 − x·B,
//
//   c = r1·(3/2·H + 15/8·H·r1) + (L + y·B − 3/2·H·x·B),
//
// where all but r1 depends on the seed and x alone: three operations follow
// r1 on the chain from x to the result (the form above takes five), under
// the same bound, which Gappa proves binade by binade of |r1| again.
inline constexpr double short_limit = 0x1p-26;

template <Power products, class Number>
HELIOLOOP_POWER_INLINE OrbitTerms<Number> refine_short_terms(Number x, Number y) {
  Number a{};
  Number b{};
  exact_product<products>(y, y, a, b);  // y² = A + B
  Number h{};
  Number l{};
  exact_product<products>(y, a, h, l);  // y·A = H + L
  const Number hk = h * 1.5;
  const Number hq = h * 1.875;
  const Number lb = madd<products>(y, b, l);
  const Number xb = x * b;
  const Number t0 = madd<products>(-hk, xb, lb);
  const Number r1 = residual<products>(1, x, a);
  const Number m = madd<products>(hq, r1, hk);
  const Number c = madd<products>(r1, m, t0);
  // y·(1 + r/2), off by x·B/2 and 3/8·r² (below 2^-52): close enough for a seed.
  const Number root = madd<products>(y * 0.5, r1, y);
  return {h, c, r1, root};
}

// The linear form, for a seed closer still, |r1| <= 2^-47, as the run's is
// when extrapolated from its last three steps (2^-48.4 at most on the
// programs' years): there 15/8·r1² and what follows stay below 2^-93, and
// 3/2·H·B·x = 3/2·y·B·(1 − r) lies within 2^-99·H of 3/2·y·B, so
//
//   c = 3/2·H·r1 + (L − y·B/2)
//
// leaves two operations after r1 on the chain, under the bound H·2^-92,
// which depends on the seed alone. Of the terms only r1 waits for x, so
// those of the next call's seed are formed while the step runs.
inline constexpr double linear_limit = 0x1p-47;
inline constexpr double linear_bound = 0x1p-92;

template <Power products, class Number>
HELIOLOOP_POWER_INLINE OrbitTerms<Number> refine_linear_terms(Number x, Number y) {
  Number a{};
  Number b{};
  exact_product<products>(y, y, a, b);  // y² = A + B
  Number h{};
  Number l{};
  exact_product<products>(y, a, h, l);  // y·A = H + L
  const Number hk = h * 1.5;
  const Number t0 = madd<products>(-(y * 0.5), b, l);
  const Number r1 = near_one_residual<products>(x, a);
  const Number c = madd<products>(hk, r1, t0);
  // (y/2)·r1 is y·(r1/2) exactly, with one multiply fewer after r1 on the
  // chain from one call's root to the next's.
  const Number root = madd<products>(y * 0.5, r1, y);
  return {h, c, r1, root};
}

template <Power products>
HELIOLOOP_POWER_INLINE Refined refine_linear(double x, double y) {
  const OrbitTerms<double> t = refine_linear_terms<products>(x, y);
  const double size = std::fabs(t.r1);
  // On the fast range every term stays normal, y·B/2 too (2^-1005 at the
  // least where B is not 0: y above 2^-300, B a multiple of 2^-704), as the
  // Gappa model takes for given.
  const bool usable = y > 0 && size <= linear_limit && in_fast_range(x);
  return {{t.h, t.c}, t.h * linear_bound, t.root, usable};
}

template <Power products>
HELIOLOOP_POWER_INLINE Refined refine_short(double x, double y) {
  const OrbitTerms<double> t = refine_short_terms<products>(x, y);
  const double size = std::fabs(t.r1);
  const bool usable = y > 0 && size <= short_limit && in_fast_range(x);
  return {{t.h, t.c}, t.h * refine_bound<products>(size), t.root, usable};
}

// Whether a usable refinement's q + c rounds as x^-1.5 does: no rounding
// boundary within its bound.
template <class Number>
struct Bracket {
  Number low;
  Number high;
};
template <class Number>
HELIOLOOP_POWER_INLINE Bracket<Number> bracket(const Number& q, const Number& c, const Number& bound) {
  return {q + (c - bound), q + (c + bound)};
}

HELIOLOOP_POWER_INLINE bool certain(const Refined& f) {
  const Bracket<double> b = bracket(f.a.q, f.a.c, f.bound);
  return b.low == b.high;
}

// The correctly rounded result of a usable refinement.
HELIOLOOP_POWER_INLINE double settle(double x, const Refined& f) {
  if (certain(f)) [[likely]] {
    return f.a.q + f.a.c;  // between the bound's two sides, as rounding is monotonic
  }
  return decide(x, f.a, 0);
}

// The pure power: the orbit's path on its range, the general one elsewhere.
template <Power products>
HELIOLOOP_POWER_INLINE double seeded(double x) {
  if (in_orbit_range(x)) [[likely]] {
    const Refined f = refine<products>(x, seed_root<products>(x));
    if (f.usable) [[likely]] {
      return settle(x, f);
    }
  }
  return power<products>(x);
}

// The next root from the last three: quadratic extrapolation, whose
// differences are exact (Sterbenz) where the roots are close.
inline double extrapolated(const PowerHint& hint) { return 3 * (hint.last - hint.before) + hint.earlier; }

// Out of line and cold: inlined into a run's loop, the rare paths' calls (the
// exact decision, the general path) sit in the loop, and as x86-64 keeps no
// floating-point register across a call, Clang then stores and reloads the
// loop's values on every step, not only around the calls. GCC saves them
// around the calls alone, and its loop is the faster with the rare paths
// inline where they fall (hinted_inline), so only Clang's callers take them
// out of line.
#if defined(__GNUC__)
#define HELIOLOOP_RARE [[gnu::noinline, gnu::cold]]
#else
#define HELIOLOOP_RARE
#endif
#if defined(__clang__)
inline constexpr bool rare_out_of_line = true;
#else
inline constexpr bool rare_out_of_line = false;
#endif

// The hinted power's result, and the root it leaves for the hint's next
// call: 0 where none is known, and the hint starts over.
struct Hinted {
  double value;
  double root;
};

// The path a hinted call takes: the linear, short or long form on the
// extrapolated seed, the long form on the polynomial's seed, or the general
// path. A caller that counts them (a test) names a type whose took(path) is
// called once a call; by default nothing is, and nothing is compiled.
enum class Path { linear, short_form, long_form, polynomial, general };

struct Unwatched {
  static void took(Path /*path*/) {}
};

// The general path, with a root for the hint: in the fast range x·x^-1.5 is
// x^-1/2 within 2^-52 (two roundings), as close as a refinement leaves it,
// so that any smooth sequence there fills its hint in three calls and
// takes the extrapolation from the fourth on.
template <Power products>
HELIOLOOP_POWER_INLINE Hinted general_hinted(double x) {
  const double value = power<products>(x);
  return {value, in_fast_range(x) ? value * x : 0};
}

// The hint after a call that left root: shifted on, or emptied.
HELIOLOOP_POWER_INLINE PowerHint shifted(const PowerHint& hint, double root) {
  return root > 0 ? PowerHint{root, hint.last, hint.before} : PowerHint{};
}

// The hinted power wherever the linear form is not certain: its rounding
// decided exactly, or the short or long form, the polynomial's seed, or the
// general path. The hint comes as its three roots, so that the caller's
// stays in registers.
template <Power products, class Watch = Unwatched>
HELIOLOOP_RARE Hinted hinted_rare(double x, double last, double before, double earlier) {
  const double y = extrapolated({last, before, earlier});
  const Refined nearest = refine_linear<products>(x, y);
  if (nearest.usable) {
    Watch::took(Path::linear);
    return {decide(x, nearest.a, 0), nearest.root};
  }
  Path path = Path::short_form;
  Refined f = refine_short<products>(x, y);
  if (!f.usable) {
    path = Path::long_form;
    f = refine<products>(x, y);
  }
  if (!f.usable) {
    if (in_orbit_range(x)) {
      path = Path::polynomial;
      f = refine<products>(x, seed_root<products>(x));
    }
    if (!f.usable) {
      Watch::took(Path::general);
      return general_hinted<products>(x);
    }
  }
  Watch::took(path);
  return {settle(x, f), f.root};
}

// The same with every path inline, as GCC's callers take it (see
// HELIOLOOP_RARE): its year is about 7% faster so than with the rare paths
// out of line (docs/performance.md).
template <Power products, class Watch = Unwatched>
HELIOLOOP_POWER_INLINE double hinted_inline(double x, PowerHint& hint) {
  const double y = extrapolated(hint);
  const Refined nearest = refine_linear<products>(x, y);
  if (nearest.usable) [[likely]] {
    Watch::took(Path::linear);
    hint = {nearest.root, hint.last, hint.before};
    return settle(x, nearest);
  }
  Path path = Path::short_form;
  Refined f = refine_short<products>(x, y);
  if (!f.usable) {
    path = Path::long_form;
    f = refine<products>(x, y);
  }
  if (!f.usable) [[unlikely]] {
    if (in_orbit_range(x)) {
      path = Path::polynomial;
      f = refine<products>(x, seed_root<products>(x));
    }
    if (!f.usable) {
      Watch::took(Path::general);
      const Hinted general = general_hinted<products>(x);
      hint = shifted(hint, general.root);
      return general.value;
    }
  }
  Watch::took(path);
  hint = {f.root, hint.last, hint.before};
  return settle(x, f);
}

// The hinted power: the seed extrapolated from the last three calls' roots,
// refined by the linear, short or long form, whichever it is close enough
// for; else the polynomial's seed, else the general path, whose root fills
// the hint in the fast range. Any hint gives the same result; a poor one
// only costs time.
template <Power products, class Watch = Unwatched>
HELIOLOOP_POWER_INLINE double hinted(double x, PowerHint& hint) {
  if constexpr (!rare_out_of_line) {
    return hinted_inline<products, Watch>(x, hint);
  } else {
    const Refined nearest = refine_linear<products>(x, extrapolated(hint));
    if (nearest.usable && certain(nearest)) [[likely]] {
      Watch::took(Path::linear);
      hint = {nearest.root, hint.last, hint.before};
      return nearest.a.q + nearest.a.c;
    }
    // Out of line, the rare path is compiled for the translation unit's
    // target, not for a caller's own (the exact build's FMA copy of the run):
    // there it takes Dekker's products, the same results, rather than calls
    // to the library's fma. Only the root it leaves may differ in its last
    // bits.
    constexpr Power rare_products = products == Power::exact_fma ? native_power : products;
    const Hinted rare = hinted_rare<rare_products, Watch>(x, hint.last, hint.before, hint.earlier);
    hint = shifted(hint, rare.root);
    return rare.value;
  }
}

}  // namespace three_halves

template <Power power>
HELIOLOOP_POWER_INLINE double inverse_three_halves(double x) {
  if constexpr (power == Power::platform) {
    return std::pow(x, -1.5);
  } else {
    return three_halves::seeded<power>(x);
  }
}

template <Power power>
HELIOLOOP_POWER_INLINE double inverse_three_halves(double x, PowerHint& hint) {
  if constexpr (power == Power::platform) {
    return std::pow(x, -1.5);
  } else {
    return three_halves::hinted<power>(x, hint);
  }
}

inline double inverse_three_halves(double x) { return inverse_three_halves<native_power>(x); }

}  // namespace helioloop
