// helioloop-orbit's measures against states built by hand: a known exact
// state turned in its plane, lifted out of it and stretched, and an element
// of a known trend and swing.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "commands/orbit_measures.hpp"

namespace helioloop::tools {
namespace {

// The exact state on a tilted plane: u along r_e, w along v_e, the normal
// n = u × w = (0.8, -0.6, 0).
constexpr Vect3d u{0.6, 0.8, 0};
constexpr Vect3d w{0, 0, 1};
constexpr Vect3d n{0.8, -0.6, 0};

Vect3d combined(double a, double b, double c) {
  return {a * u.x + b * w.x + c * n.x, a * u.y + b * w.y + c * n.y, a * u.z + b * w.z + c * n.z};
}

TEST(PositionError, PartsOfAStateTurnedLiftedAndStretched) {
  const double radius = 1.5e11;
  const State exact{combined(radius, 0, 0), combined(0, 3e4, 0)};
  struct Case {
    double turn;     // rad, ahead positive
    double lift;     // m, along n
    double stretch;  // m, in the plane
  };
  const Case cases[] = {
      {1e-3, 500, 20}, {-0.5, -2e6, -3e4}, {2.5, 1e9, 1e10}, {-3, 0, 0}, {1e-12, 1e-3, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    const double rho = radius + c.stretch;
    const Vect3d r = combined(rho * std::cos(c.turn), rho * std::sin(c.turn), c.lift);
    const PositionError e = position_error(exact, r);
    EXPECT_NEAR(e.phase, c.turn, 1e-14 + 1e-12 * std::fabs(c.turn));
    EXPECT_NEAR(e.normal, c.lift, 1e-4 + 1e-12 * std::fabs(c.lift));
    const double radius_error = std::hypot(rho, c.lift) - radius;
    EXPECT_NEAR(e.radius, radius_error, 1e-4 + 1e-12 * std::fabs(radius_error));
    // In the plane's own axes: (rho cos turn - radius, rho sin turn, lift),
    // the first as stretch·cos turn - 2·radius·sin²(turn/2).
    const double half = std::sin(c.turn / 2);
    const double apart = std::sqrt(std::pow(c.stretch * std::cos(c.turn) - 2 * radius * half * half, 2) +
                                   std::pow(rho * std::sin(c.turn), 2) + c.lift * c.lift);
    EXPECT_NEAR(e.position, apart, 1e-4 + 1e-9 * apart);
  }
  // Reversed motion: the same position is behind.
  const State backwards{exact.pos, combined(0, -3e4, 0)};
  const PositionError b = position_error(backwards, combined(radius * std::cos(0.1), radius * std::sin(0.1), 7));
  EXPECT_NEAR(b.phase, -0.1, 1e-14);
  EXPECT_NEAR(b.normal, -7, 1e-4);
}

// c + rate·t/P + A·sin(2πt/P + θ), sampled at a step that does not divide
// the period: the fit sees the rate, not the swing.
TEST(SecularTrend, FitsTheRateThroughTheSwing) {
  const double period = 7.6e6;
  const double rate = -4.45e-7;
  const double swing = 1.9e-3;
  SecularTrend trend{period};
  const double dt = period / 997.3;
  for (int i = 0; static_cast<double>(i) * dt <= 10.2 * period; ++i) {
    const double t = static_cast<double>(i) * dt;
    trend.add(t, 3 + rate * t / period + swing * std::sin(2 * std::numbers::pi * t / period + 0.7));
  }
  EXPECT_EQ(trend.whole_periods(), 10U);
  ASSERT_TRUE(trend.rate_per_period());
  EXPECT_NEAR(*trend.rate_per_period(), rate, 1e-3 * std::fabs(rate));

  SecularTrend short_run{period};
  for (const double t : {0.0, 0.9 * period, 1.9 * period}) {
    short_run.add(t, t);
  }
  EXPECT_EQ(short_run.whole_periods(), 1U);
  EXPECT_FALSE(short_run.rate_per_period());
}

}  // namespace
}  // namespace helioloop::tools
