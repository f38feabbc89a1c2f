// Every product and sum of the physics is rounded on its own. A build that
// fuses a multiply and an add into one rounding (FMA contraction, the default
// of GCC and Clang wherever the target has FMA) computes other bits; this file
// is compiled with the core library's own options, so such a build fails here.

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;
using test::opaque;

TEST(BuildFlags, ProductsAndSumsAreNotFused) {
  // a·b is exactly 1 − 2⁻⁵⁴, halfway between 1 − 2⁻⁵³ and 1: rounded on its
  // own it is 1 and the sum is 0; fused, the sum is −2⁻⁵⁴.
  const double a = opaque(1 + 0x1p-27);
  const double b = opaque(1 - 0x1p-27);
  const double c = opaque(-1);
  EXPECT_EQ(bits(a * b + c), bits(0.0));
  EXPECT_EQ(bits(c + a * b), bits(0.0));
}

}  // namespace
}  // namespace helioloop
