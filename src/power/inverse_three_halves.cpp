#include "power/inverse_three_halves_detail.hpp"

#include <limits>

namespace helioloop::three_halves {

#if defined(HELIOLOOP_EXACT_POW)
static_assert(rounds_each_operation, "the exact power needs every operation rounded to double");
#endif

namespace {

constexpr std::uint64_t implicit_bit = std::uint64_t{1} << 52;
constexpr std::uint64_t fraction_mask = implicit_bit - 1;

// x = significand·2^exponent with an integer significand: 53 bits for a
// normal x, fewer for a subnormal one.
struct Integral {
  std::uint64_t significand;
  int exponent;
};

Integral integral(double x) {
  const auto b = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<int>(b >> 52) & 0x7ff;
  if (biased == 0) {
    return {b & fraction_mask, -1074};
  }
  return {(b & fraction_mask) | implicit_bit, biased - 1075};
}

}  // namespace

bool below(double x, std::uint64_t k, int e) {
  // x^-1.5 < k·2^e  <=>  k²·2^(2e)·x³ > 1  <=>  k²·m³ > 2^-(2e + 3·xe), for
  // x = m·2^xe. Never equal: k²·m³ is a power of two only for k = 1 and m a
  // power of two, and then 2e + 3·xe = 0 asks for an x of 2^(-2e/3) with e
  // odd, which no double is.
  const Integral xi = integral(x);
  Wide product{k};
  product.multiply(k);
  product.multiply(xi.significand);
  product.multiply(xi.significand);
  product.multiply(xi.significand);
  return product.compare_power_of_two(-(2 * e + 3 * xi.exponent)) > 0;
}

double decide(double x, Approximation a, int scale) {
  // q + c as hi + lo exactly (|q| > |c|), hi = h·2^f.
  double hi = 0;
  double lo = 0;
  error_free::fast_two_sum(a.q, a.c, hi, lo);
  const Integral h = integral(hi);
  // The exponent of hi's last bit once scaled back to x^-1.5.
  const int f = h.exponent - 3 * scale;
  // Overflow: hi is normal, so h >= 2^52 and f >= 972 put the scaled hi at
  // 2^1024 or above; the approximation's error (2^-97·hi at most, from
  // 2^-98·q and the sum's rounding) leaves x^-1.5 above 2^1024·(1 − 2^-97),
  // beyond 2^1024·(1 − 2^-54), the midpoint between the largest double and
  // 2^1024 from which round to nearest gives infinity. Below, f <= 971: the
  // largest double is h = 2^53 − 1 at f = 971, and a step up from it counts
  // to the bit pattern of infinity, which is right there too, as its
  // midpoint is that same overflow boundary.
  if (f >= 972) {
    return std::numeric_limits<double>::infinity();
  }
  std::uint64_t bits = 0;
  if (f >= -1074) {
    // A normal result (or the largest subnormals, at the same spacing):
    // h·2^f, or its neighbour on the side of lo, split at their midpoint.
    // Over the ±1 step the bit pattern counts the doubles in order.
    bits = static_cast<std::uint64_t>(f + 1074) * implicit_bit + h.significand;
    if (lo >= 0) {
      if (!below(x, 2 * h.significand + 1, f - 1)) {
        ++bits;
      }
    } else if (h.significand == implicit_bit && f > -1074) {
      // Below a power of two the spacing halves.
      if (below(x, 4 * h.significand - 1, f - 2)) {
        --bits;
      }
    } else if (below(x, 2 * h.significand - 1, f - 1)) {
      --bits;
    }
  } else {
    // A subnormal result: the grid is 2^-1074, coarser than hi's last bit.
    // hi lies in the cell [n, n + 1) of it, and so does x^-1.5 but for a
    // hair, too little to cross a midpoint (where hi sits on n itself).
    const int shift = -1074 - f;
    const std::uint64_t n = shift >= 64 ? 0 : h.significand >> shift;
    bits = below(x, 2 * n + 1, -1075) ? n : n + 1;
  }
  return std::bit_cast<double>(bits);
}

double off_range(double x) {
  if (std::isnan(x)) {
    return x + x;
  }
  if (x == 0) {
    return 1 / std::fabs(x);  // +inf, with pow's division by zero
  }
  if (x < 0) {
    if (std::isinf(x)) {
      return 0;  // (-inf)^-1.5 is +0, as in C
    }
    return (x - x) / (x - x);  // NaN, with pow's invalid operation
  }
  if (std::isinf(x)) {
    return 0;
  }
  // x = xs·4^scale with xs in [1, 4): the approximation works on xs, where
  // every term is normal, and its result scales by 2^(-3·scale).
  const Integral xi = integral(x);
  const auto width = static_cast<int>(std::bit_width(xi.significand));  // 53 unless subnormal
  const int exponent = xi.exponent + width - 1;                         // x in [2^exponent, 2^(exponent + 1))
  const int scale = exponent >= 0 ? exponent / 2 : -((1 - exponent) / 2);
  const std::uint64_t normalised = (xi.significand << (53 - width)) & fraction_mask;
  const auto biased = static_cast<std::uint64_t>(1023 + exponent - 2 * scale);
  const double xs = std::bit_cast<double>((biased << 52) | normalised);
  return decide(x, approximate<native_power>(xs), scale);
}

double decided(double x) {
  if (in_fast_range(x)) {
    return decide(x, approximate<native_power>(x), 0);
  }
  return off_range(x);
}

}  // namespace helioloop::three_halves
