#include "dynamics/vect3d.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "power/inverse_three_halves_detail.hpp"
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
  const Vect3d with_nan[] = {{nan, 2, 3}, {1, nan, 3}, {1, 2, nan}};
  for (int at = 0; at < 3; ++at) {
    SCOPED_TRACE(at);
    const Vect3d& v = with_nan[at];
    EXPECT_TRUE(std::isnan(v.sumsq()));
    EXPECT_TRUE(std::isnan(v.mag()));
    EXPECT_TRUE(std::isnan(v.acceleration()));

    Vect3d sum{10, 20, 30};
    sum += v;
    const Vect3d scaled = v * 2;
    const double sums[] = {sum.x, sum.y, sum.z};
    const double products[] = {scaled.x, scaled.y, scaled.z};
    const double want_sums[] = {11, 22, 33};
    const double want_products[] = {2, 4, 6};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::isnan(sums[i]), i == at);
      EXPECT_EQ(std::isnan(products[i]), i == at);
      if (i != at) {
        EXPECT_EQ(sums[i], want_sums[i]);
        EXPECT_EQ(products[i], want_products[i]);
      }
    }
  }
}

// Each product correctly rounded from its own component alone: checked
// against the exact error of the product (std::fma), not against a product
// written the same way.
TEST(Vect3dArithmetic, ScalesEachComponentAloneCorrectlyRounded) {
  struct Case {
    Vect3d v;
    double s;
  };
  const Case cases[] = {
      {{0.1, -0.2, 0.3}, 3},
      {{1.521e11, 29291.245568309667, -6.6743e-11}, 10},
      {{-0.0, 5e-300, -1.7976931348623157e308}, 0.5},
      {{7, 11, 13}, -1.0 / 3},
      {{inf, 2, -inf}, 2},
  };
  for (const Case& c : cases) {
    const Vect3d scaled = c.v * opaque(c.s);
    const double in[] = {c.v.x, c.v.y, c.v.z};
    const double out[] = {scaled.x, scaled.y, scaled.z};
    const Vect3d alone[] = {Vect3d{c.v.x, 0, 0} * opaque(c.s), Vect3d{0, c.v.y, 0} * opaque(c.s),
                            Vect3d{0, 0, c.v.z} * opaque(c.s)};
    const double alone_out[] = {alone[0].x, alone[1].y, alone[2].z};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(in[i]);
      EXPECT_EQ(bits(out[i]), bits(alone_out[i]));
      EXPECT_EQ(std::signbit(out[i]), std::signbit(in[i]) != std::signbit(c.s));
      if (std::isfinite(out[i])) {
        const double half_ulp = (std::nextafter(std::fabs(out[i]), inf) - std::fabs(out[i])) / 2;
        EXPECT_LE(std::fabs(std::fma(in[i], c.s, -out[i])), half_ulp);
      }
    }
  }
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

// At the orbit's scale, with all three components set, the orders of the sum
// and a fused multiply-add give different last bits on many points: sumsq
// is (x·x + y·y) + z·z on every one of them.
TEST(Vect3dOrder, SumsqAtTheOrbitsScaleIsLeftToRight) {
  int orders_differ = 0;
  for (int i = 0; i < 1000; ++i) {
    const double angle = i * 0.00628;
    const double r = 1.47095e11 + i * 5.005e6;
    const double x = opaque(r * std::cos(angle) * 0.8);
    const double y = opaque(r * std::sin(angle) * 0.8);
    const double z = opaque(r * 0.6);
    const double xx = opaque(x * x);
    const double yy = opaque(y * y);
    const double zz = opaque(z * z);
    const double left_to_right = opaque(opaque(xx + yy) + zz);
    const double others[] = {xx + (yy + zz), (xx + zz) + yy, std::fma(x, x, yy) + zz, std::fma(z, z, xx + yy)};
    bool differs = false;
    for (const double other : others) {
      differs = differs || bits(other) != bits(left_to_right);
    }
    orders_differ += differs ? 1 : 0;
    EXPECT_EQ(bits(Vect3d{x, y, z}.sumsq()), bits(left_to_right)) << x << " " << y << " " << z;
  }
  EXPECT_GT(orders_differ, 100);
}

// At the aphelion's radius nothing overflows: sumsq about 2.3e22, the factor
// about 2.8e-34, within an ulp or so of 1/r³ taken in long double.
TEST(Vect3dEdges, OrbitScaleDoesNotOverflow) {
  const Vect3d pos{1.521e11, 0, 0};
  EXPECT_NEAR(pos.sumsq(), 2.313441e22, 1e7);
  EXPECT_EQ(pos.mag(), 1.521e11);
  const long double r = 1.521e11L;
  EXPECT_NEAR(pos.acceleration() / static_cast<double>(1 / (r * r * r)), 1.0, 1e-15);
  EXPECT_NEAR(pos.acceleration(), 2.84e-34, 0.01e-34);
}

}  // namespace
}  // namespace helioloop

namespace helioloop {
namespace {

TEST(Vect3dArithmetic, DifferenceDotCrossAndTests) {
  const Vect3d a{1e16, 1, -1e16};
  const Vect3d one{1, 1, 1};
  // Left to right: (1e16 + 1) rounds to 1e16, so the sum is 0, where any
  // other order gives 1.
  EXPECT_EQ(a.dot(one), 0);
  EXPECT_EQ(Vect3d(1, 2, 3).dot({4, -5, 6}), 12);
  const Vect3d d = Vect3d{3, 5, 7} - Vect3d{1, 1, 1};
  EXPECT_EQ(d.x, 2);
  EXPECT_EQ(d.y, 4);
  EXPECT_EQ(d.z, 6);
  const Vect3d sum = Vect3d{3, 5, 7} + Vect3d{1, 1, -1};
  EXPECT_EQ(sum.z, 6);
  // x × y = z, and the order of the factors turns the sign of every bit.
  const Vect3d z = Vect3d{1, 0, 0}.cross({0, 1, 0});
  EXPECT_EQ(z.x, 0);
  EXPECT_EQ(z.y, 0);
  EXPECT_EQ(z.z, 1);
  const Vect3d p{0.1, -7.3, 2.9};
  const Vect3d q{4.4, 0.7, -1.3};
  const Vect3d pq = p.cross(q);
  const Vect3d qp = q.cross(p);
  EXPECT_EQ(test::bits(pq.x), test::bits(-qp.x));
  EXPECT_EQ(test::bits(pq.y), test::bits(-qp.y));
  EXPECT_EQ(test::bits(pq.z), test::bits(-qp.z));
  EXPECT_EQ(pq.x, -7.3 * -1.3 - 2.9 * 0.7);
  EXPECT_EQ(pq.y, 2.9 * 4.4 - 0.1 * -1.3);
  EXPECT_EQ(pq.z, 0.1 * 0.7 - -7.3 * 4.4);

  EXPECT_TRUE(p.finite());
  for (int at = 0; at < 3; ++at) {
    for (const double bad : {test::inf, -test::inf, test::nan}) {
      double c[3] = {1, 2, 3};
      c[at] = bad;
      EXPECT_FALSE(Vect3d(c[0], c[1], c[2]).finite()) << at;
    }
    double c[3] = {0, -0.0, 0};
    EXPECT_TRUE(Vect3d(c[0], c[1], c[2]).zero());
    c[at] = 1e-320;
    EXPECT_FALSE(Vect3d(c[0], c[1], c[2]).zero()) << at;
  }
}

}  // namespace
}  // namespace helioloop
