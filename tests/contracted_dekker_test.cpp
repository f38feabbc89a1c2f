// Built with contraction on (and FMA in the target where the compiler takes
// it): Dekker's products must still be exact, and the approximation the
// same to the bit as the fused multiply-add's. It links nothing of the
// library, so the header's functions here are this file's own copies.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "inverse_three_halves/arguments.hpp"
#include "power/inverse_three_halves_detail.hpp"

namespace helioloop {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(ContractedDekker, ProductsStayExact) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("fma") == 0) {
    GTEST_SKIP() << "this processor has no FMA to build the test for";
  }
#endif
  for (std::uint64_t i = 0; i < 1'000'000; ++i) {
    const double x = test::arguments::fast_range(2027, i);
    const double s = std::sqrt(x);
    double p = 0;
    double e = 0;
    three_halves::exact_product<Power::exact_dekker>(x, s, p, e);
    ASSERT_EQ(bits(e), bits(std::fma(x, s, -p))) << std::hexfloat << x;
    ASSERT_EQ(bits(three_halves::residual<Power::exact_dekker>(x, s, s)), bits(std::fma(-s, s, x)))
        << std::hexfloat << x;
    const double a = (1 / s) * (1 / s);
    ASSERT_EQ(bits(three_halves::near_one_residual<Power::exact_dekker>(x, a)), bits(std::fma(-x, a, 1)))
        << std::hexfloat << x;
    const three_halves::Approximation d = three_halves::approximate<Power::exact_dekker>(x);
    const three_halves::Approximation f = three_halves::approximate<Power::exact_fma>(x);
    ASSERT_EQ(bits(d.q), bits(f.q)) << std::hexfloat << x;
    ASSERT_EQ(bits(d.c), bits(f.c)) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace helioloop
