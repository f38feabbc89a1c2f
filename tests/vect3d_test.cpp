#include "vect3d.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "inverse_three_halves_detail.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;
using test::inf;
using test::nan;
using test::opaque;

TEST(Vect3dEdges, ZeroVector) {
  const Vect3d zero{0, 0, 0};
  EXPECT_EQ(bits(zero.sumsq()), bits(0.0));
  EXPECT_EQ(bits(zero.mag()), bits(0.0));
  EXPECT_EQ(zero.acceleration(), inf);
}

TEST(Vect3dEdges, NaNStaysInItsComponent) {
  const Vect3d v{1, nan, 3};
  EXPECT_TRUE(std::isnan(v.sumsq()));
  EXPECT_TRUE(std::isnan(v.mag()));
  EXPECT_TRUE(std::isnan(v.acceleration()));

  Vect3d sum{10, 20, 30};
  sum += v;
  EXPECT_EQ(sum.x, 11);
  EXPECT_TRUE(std::isnan(sum.y));
  EXPECT_EQ(sum.z, 33);

  const Vect3d scaled = v * 2;
  EXPECT_EQ(scaled.x, 2);
  EXPECT_TRUE(std::isnan(scaled.y));
  EXPECT_EQ(scaled.z, 6);
}

TEST(Vect3dEdges, ScalingByOneKeepsEveryBit) {
  const Vect3d v{-0.0, 5e-324, -1.7976931348623157e308};
  const Vect3d same = v * 1;
  EXPECT_EQ(bits(same.x), bits(v.x));
  EXPECT_EQ(bits(same.y), bits(v.y));
  EXPECT_EQ(bits(same.z), bits(v.z));
}

TEST(Vect3dOrder, SumsqAddsLeftToRight) {
  // y² and z² are each below half an ulp of 1 but together above it: only
  // (x² + y²) + z² leaves 1 unchanged; x² + (y² + z²) gives 1 + 2⁻⁵².
  const double small = std::ldexp(1.4, -27);
  const Vect3d v{1, small, small};
  EXPECT_EQ(v.sumsq(), 1.0);
  const Vect3d reversed{small, small, 1};
  EXPECT_EQ(reversed.sumsq(), 1.0 + std::ldexp(1.0, -52));
}

TEST(Vect3dOrder, AccelerationIsThePowerOfSumsq) {
  // Over radii across the orbit, the factor is pow(sumsq, -1.5) exactly (in
  // the exact-power build our own, correctly rounded); a hand-built
  // 1/(mag·mag·mag) differs from it in the last bit on some.
  int hand_built_differs = 0;
  for (int i = 0; i < 1000; ++i) {
    const double angle = i * 0.00628;
    const double r = 1.47095e11 + i * 5.005e6;
    const Vect3d pos{opaque(r * std::cos(angle)), opaque(r * std::sin(angle)), 0};
    const double power =
        exact_pow_build ? three_halves::decided(opaque(pos.sumsq())) : std::pow(opaque(pos.sumsq()), -1.5);
    EXPECT_EQ(bits(pos.acceleration()), bits(power));
    const double m = pos.mag();
    hand_built_differs += bits(1 / (m * m * m)) != bits(pos.acceleration());
  }
  EXPECT_GT(hand_built_differs, 0);
}

TEST(Vect3dEdges, OrbitScaleDoesNotOverflow) {
  const Vect3d pos{1.521e11, 0, 0};
  EXPECT_EQ(pos.sumsq(), 1.521e11 * 1.521e11);
  EXPECT_NEAR(pos.sumsq(), 2.313441e22, 1e7);
  EXPECT_EQ(pos.mag(), 1.521e11);
  const long double r = 1.521e11L;
  EXPECT_NEAR(pos.acceleration() / static_cast<double>(1 / (r * r * r)), 1.0, 1e-15);
  EXPECT_NEAR(pos.acceleration(), 2.84e-34, 0.01e-34);
}

}  // namespace
}  // namespace helioloop
