#include "kepler/elements.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/orbit.hpp"
#include "kepler/kepler.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;

constexpr double sun_gm = G * sunmass;

// |a − b| in units of 2^-52·|b|.
double ulps(double a, double b) { return std::fabs(a - b) / (0x1p-52 * std::fabs(b)); }

TEST(Elements, OfTheEarthsDefaultStart) {
  const State start{{eah, 0, 0}, {0, aphelion_speed, 0}};
  const Elements el = elements_of(sun_gm, start);
  // The start's speed is rounded to half an ulp; at aphelion that moves a
  // by about 2·v²a/GM = 1.93 times as much, and e by twice as much absolute.
  EXPECT_LT(ulps(el.a, (eah + eph) / 2), 3);
  EXPECT_LT(std::fabs(el.e - (eah - eph) / (eah + eph)), 3 * 0x1p-53);
  EXPECT_EQ(bits(el.argp), bits(M_PI));
  EXPECT_EQ(bits(el.period), bits(KeplerOrbit::from_start(sun_gm, start).value().period()));
  EXPECT_LT(ulps(el.period, 2 * M_PI * std::sqrt(el.a / sun_gm) * el.a), 4);
}

// Known ellipses in several orientations: perihelion at q along a known
// direction, the argument of perihelion known from the construction.
TEST(Elements, ArgumentOfPerihelionInEveryOrientation) {
  const double gm = 4e14;
  const double q = 7e6;
  const double e = 0.3;
  const double vq = std::sqrt(gm * (1 + e) / q);
  struct Case {
    double omega;  // from the node (or +x), with the motion
    double tilt;   // about the x axis, the node's direction
    bool retrograde;
    double want;
  };
  const Case cases[] = {
      {0.5, 0, false, 0.5}, {2.5, 0, false, 2.5},   {4.0, 0, false, 4.0},
      {0.5, 0, true, 0.5},  {1.0, 0.7, false, 1.0}, {5.5, 2.0, false, 5.5},
  };
  for (const Case& c : cases) {
    const double sign = c.retrograde ? -1 : 1;
    // In the plane: perihelion along (cos ω, ±sin ω), the velocity 90° on
    // along the motion, clockwise seen from +z for a retrograde orbit.
    const double px = std::cos(c.omega);
    const double py = sign * std::sin(c.omega);
    auto tilt = [&](double x, double y) { return Vect3d{x, y * std::cos(c.tilt), y * std::sin(c.tilt)}; };
    const Vect3d pos = tilt(q * px, q * py);
    const Vect3d vel = tilt(vq * (sign * -py), vq * (sign * px));
    const Elements el = elements_of(gm, {pos, vel});
    EXPECT_NEAR(el.argp, c.want, 1e-14) << c.omega << " " << c.tilt;
    EXPECT_NEAR(el.e, e, 1e-15);
    EXPECT_LT(ulps(el.a, q / (1 - e)), 8);
  }
}

// Along the exact orbit the elements stay put, within what the rounding of
// each state moves them: a by 2·v²a/GM half-ulps of the speed, e and the
// perihelion's direction by about as much absolutely.
TEST(Elements, InvariantAlongTheExactOrbit) {
  const double gm = sun_gm;
  for (const double e : {0.0167, 0.3, 0.7}) {
    const double far = 2e11 * (1 + e);
    const double va = std::sqrt(gm * (1 - e) / far);
    const State start{{far * 0.6, far * 0.8, 0}, {-va * 0.8 * 0.6, va * 0.6 * 0.6, va * 0.8}};
    const Elements e0 = elements_of(gm, start);
    const KeplerOrbit k = KeplerOrbit::from_start(gm, start).value();
    for (int i = 1; i < 50; ++i) {
      const State s = k.at(k.period() * i * 0.173);
      const Elements el = elements_of(gm, s);
      const double amplified = 1 + 2 * s.vel.sumsq() * el.a / gm;
      EXPECT_LT(ulps(el.a, e0.a), 4 * amplified) << e << " " << i;
      EXPECT_LT(std::fabs(el.e - e0.e), 4 * amplified * 0x1p-52) << e << " " << i;
      EXPECT_LT(std::fabs(el.argp - e0.argp), 4 * amplified * 0x1p-52 / e) << e << " " << i;
    }
  }
}

TEST(Elements, UnboundRadialAndUndefined) {
  const double nan = test::nan;
  struct Case {
    double gm;
    State s;
    double a, e, period;  // NaN: expect NaN
  };
  const double fall_a = 0.5;
  const Case cases[] = {
      // 2/1 − 4/2 = 0 exactly: parabolic, e = 1.
      {2, {{1, 0, 0}, {0, 2, 0}}, test::inf, 1, test::inf},
      // Hyperbolic: 1/a = 2 − 9/1 < 0.
      {1, {{1, 0, 0}, {0, 3, 0}}, -1.0 / 7, 8, test::inf},
      // At rest: falls straight in, e = 1, a = r/2.
      {1, {{0, 0, 1}, {0, 0, 0}}, fall_a, 1, 2 * M_PI * std::sqrt(fall_a * fall_a * fall_a)},
      {1, {{0, 0, 0}, {0, 1, 0}}, nan, nan, nan},
      {nan, {{1, 0, 0}, {0, 1, 0}}, nan, nan, nan},
      {1, {{1, test::inf, 0}, {0, 1, 0}}, nan, nan, nan},
  };
  for (const Case& c : cases) {
    const Elements el = elements_of(c.gm, c.s);
    for (const auto& [got, want] : {std::pair{el.a, c.a}, {el.e, c.e}, {el.period, c.period}}) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
      } else if (std::isinf(want)) {
        EXPECT_EQ(got, want);
      } else {
        EXPECT_LT(std::fabs(got - want), 4 * 0x1p-52 * std::fabs(want)) << got << " " << want;
      }
    }
  }
}

}  // namespace
}  // namespace helioloop
