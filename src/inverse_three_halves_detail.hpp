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

#include "inverse_three_halves.hpp"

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

// Dekker's products are exact only if each product and sum rounds on its
// own: an includer's flags that fuse multiply-adds would make them wrong in
// the last bits. So they turn contraction off for themselves, whatever the
// flags (GCC by a function attribute, Clang by a pragma in the body).
#if defined(__clang__)
#define HELIOLOOP_UNFUSED
#define HELIOLOOP_UNFUSED_BODY _Pragma("clang fp contract(off)")
#elif defined(__GNUC__)
#define HELIOLOOP_UNFUSED [[gnu::optimize("fp-contract=off")]]
#define HELIOLOOP_UNFUSED_BODY
#else
#define HELIOLOOP_UNFUSED
#define HELIOLOOP_UNFUSED_BODY
#endif

// a·b = p + e exactly, by Veltkamp's split and Dekker's product: no
// overflow, no underflow of e, and no a·splitter beyond the range.
HELIOLOOP_UNFUSED inline void dekker_product(double a, double b, double& p, double& e) {
  HELIOLOOP_UNFUSED_BODY
  p = a * b;
  // Veltkamp's split into halves of 26 and 27 bits, whose products are
  // exact; the four partial products then recover the error of a·b.
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double ta = a * splitter;
  const double ah = ta - (ta - a);
  const double al = a - ah;
  const double tb = b * splitter;
  const double bh = tb - (tb - b);
  const double bl = b - bh;
  e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
}

// c − a·b where the result is known to be exact (see exact_residual).
HELIOLOOP_UNFUSED inline double dekker_residual(double c, double a, double b) {
  HELIOLOOP_UNFUSED_BODY
  double p = 0;
  double e = 0;
  dekker_product(a, b, p, e);
  // c − p is exact (p lies within a factor of two of c), and so is the
  // final difference, being the representable residual itself.
  return (c - p) - e;
}

// a·b = p + e exactly (no overflow, no underflow of e).
template <Power products>
inline void exact_product(double a, double b, double& p, double& e) {
  if constexpr (products == Power::exact_fma) {
    p = a * b;
    e = std::fma(a, b, -p);
  } else {
    dekker_product(a, b, p, e);
  }
}

// c − a·b where the result is known to be exact: the residual x − s² of a
// rounded square root, or 1 − q·p of a rounded reciprocal.
template <Power products>
inline double exact_residual(double c, double a, double b) {
  if constexpr (products == Power::exact_fma) {
    return std::fma(-a, b, c);
  } else {
    return dekker_residual(c, a, b);
  }
}

// For x in [2^-600, 2^600], where every term stays normal.
template <Power products>
inline Approximation approximate(double x) {
  const double s = std::sqrt(x);
  const double e1 = exact_residual<products>(x, s, s);  // x − s²
  double p = 0;
  double pl = 0;
  exact_product<products>(x, s, p, pl);  // x·s = p + pl
  // x·√x − p: x·(√x − s) ≈ x·e1/(2s) ≈ s·e1/2, both to first order.
  const double d = pl + (s * e1) * 0.5;
  const double q = 1 / p;
  const double r = exact_residual<products>(1, q, p);  // 1 − q·p
  // 1/(p + d) = q/(1 − w) with w = r − q·d: the first-order term. With
  // u = 2^-53, |w| < 3u; left out are w² < 9u², d's own error < 8u² and
  // the roundings of w and c < 8u², each relative to q: below 2^-101.
  const double c = q * (r - q * d);
  return {q, c};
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

inline bool in_fast_range(double x) { return std::bit_cast<std::uint64_t>(x) - fast_low < fast_span; }

// The fast path's result, and whether its rounding is certain: no rounding
// boundary within the bound of q + c.
struct FastResult {
  Approximation a;
  double value;
  bool certain;
};

template <Power products>
inline FastResult fast(double x) {
  const Approximation a = approximate<products>(x);
  const double bound = a.q * certainty_bound;
  const double low = a.q + (a.c - bound);
  const double high = a.q + (a.c + bound);
  return {a, low, low == high};
}

template <Power products>
inline double power(double x) {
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

}  // namespace three_halves

template <Power power>
inline double inverse_three_halves(double x) {
  if constexpr (power == Power::platform) {
    return std::pow(x, -1.5);
  } else {
    return three_halves::power<power>(x);
  }
}

inline double inverse_three_halves(double x) { return inverse_three_halves<native_power>(x); }

}  // namespace helioloop
