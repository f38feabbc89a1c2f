#include "kepler/universal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kepler/kepler.hpp"

namespace helioloop {
namespace {

constexpr double sun_gm = 1.32712440018e20;  // m³/s², the Sun's (IAU 2015 nominal)
constexpr double au = 1.495978707e11;        // m

double distance(const Vect3d& a, const Vect3d& b) { return Vect3d{a.x - b.x, a.y - b.y, a.z - b.z}.mag(); }

// A start of eccentricity e and semi-major axis a at eccentric anomaly E,
// tilted out of the plane so that no component is zero.
State elliptic_start(double a, double e, double ecc_anomaly) {
  const double n = std::sqrt(sun_gm / (a * a * a));
  const double r = a * (1 - e * std::cos(ecc_anomaly));
  const double edot = n * a / r;
  const double b = a * std::sqrt(1 - e * e);
  const double x = a * (std::cos(ecc_anomaly) - e);
  const double y = b * std::sin(ecc_anomaly);
  const double vx = -a * std::sin(ecc_anomaly) * edot;
  const double vy = b * std::cos(ecc_anomaly) * edot;
  // Rotated by 0.4 rad about x, then 1.1 rad about z.
  const double ci = std::cos(0.4), si = std::sin(0.4), cw = std::cos(1.1), sw = std::sin(1.1);
  const auto turn = [&](double px, double py) {
    const double qy = py * ci, qz = py * si;
    return Vect3d{px * cw - qy * sw, px * sw + qy * cw, qz};
  };
  return {turn(x, y), turn(vx, vy)};
}

// Against the exact orbit of src/kepler: elliptic, e up to 0.99, from
// perihelion, aphelion and between, up to 1000 periods either way.
TEST(KeplerDrift, MeetsTheExactOrbitOverManyPeriods) {
  struct Case {
    double e;
    double ecc_anomaly;  // of the start
    double periods;      // h
  };
  const Case cases[] = {
      {0, 0.3, 0.25},       {0, 2.0, 1000.3},      {0.0167, 1.0, 0.01}, {0.0167, 3.1, 100.7}, {0.2, 0.0, 0.5},
      {0.2, 4.0, -37.2},    {0.5, 3.14159, 0.001}, {0.5, 1.5, 999.999}, {0.9, 0.0, 0.4999},   {0.9, 0.0, -0.5001},
      {0.9, 2.5, 12.34},    {0.967, 0.0, 1.0},     {0.967, 0.05, 76.5}, {0.99, 0.0, 0.5},     {0.99, 0.001, 0.0001},
      {0.99, 6.0, -1000.6}, {0.99, 3.0, 1e-7},     {0.999, 0.0, 0.3},
  };
  for (const Case& c : cases) {
    const State start = elliptic_start(au, c.e, c.ecc_anomaly);
    const auto exact = KeplerOrbit::from_start(sun_gm, start);
    ASSERT_TRUE(exact.ok()) << exact.error();
    const double h = c.periods * exact.value().period();
    const State want = exact.value().at(h);
    const State got = kepler_drift(sun_gm, start, h);
    // The start's rounding alone moves the phase by about 2^-52 a period:
    // the slack grows with the periods.
    const double periods = 1 + std::fabs(c.periods);
    const double r_scale = au * (1 + c.e);
    const double v_scale = start.vel.mag() + want.vel.mag();
    EXPECT_LT(distance(got.pos, want.pos), 1e-14 * periods * r_scale) << c.e << " " << c.periods;
    EXPECT_LT(distance(got.vel, want.vel), 4e-14 * periods * v_scale) << c.e << " " << c.periods;
  }
}

// Hyperbolic orbits against the hyperbolic Kepler equation in long double:
// M = e·sinh F − F, from perihelion, out to far past it and back.
TEST(KeplerDrift, HyperbolicOrbitsMeetTheirKeplerEquation) {
  // Near e = 1 the oracle's a and e lose to cancellation what long double
  // has beyond double; where it has nothing (armhf), the oracle is no
  // oracle. The drift's bits there are the pinned runs' to hold.
  if (std::numeric_limits<long double>::digits <= std::numeric_limits<double>::digits) {
    GTEST_SKIP() << "long double is no wider than double on this target";
  }
  for (const double e_named : {1.0001, 1.01, 1.5, 3.0, 30.0}) {
    const double q = 1e11;  // m, perihelion
    const double vq = std::sqrt(sun_gm * (e_named + 1) / q);
    // The elements of the start as rounded, not as named: near e = 1 the
    // speed's rounding moves e − 1 by some 10^-12 of itself.
    const long double gm = sun_gm;
    const long double a = 1 / (static_cast<long double>(vq) * vq / gm - 2 / static_cast<long double>(q));
    const long double e = 1 + q / a;
    const long double n = std::sqrt(gm / (a * a * a));
    const State start{{q, 0, 0}, {0, vq, 0}};
    for (const double m : {1e-6, 0.01, 1.0, -3.0, 100.0, 1e4, -1e5}) {
      const double h = static_cast<double>(m / n);
      long double big_f = std::asinh(static_cast<long double>(m) / e);  // from above
      for (int i = 0; i < 100; ++i) {
        big_f -= (e * std::sinh(big_f) - big_f - static_cast<long double>(h) * n) / (e * std::cosh(big_f) - 1);
      }
      const long double b = a * std::sqrt(e * e - 1);
      const long double x = a * (e - std::cosh(big_f));
      const long double y = b * std::sinh(big_f);
      const long double fdot = n / (e * std::cosh(big_f) - 1);
      const long double vx = -a * std::sinh(big_f) * fdot;
      const long double vy = b * std::cosh(big_f) * fdot;
      const State got = kepler_drift(sun_gm, start, h);
      const double r = std::hypot(static_cast<double>(x), static_cast<double>(y));
      const double v = std::hypot(static_cast<double>(vx), static_cast<double>(vy));
      const double rel = 1e-13 * (1 + std::fabs(m) / 1e3);
      EXPECT_LT(distance(got.pos, {static_cast<double>(x), static_cast<double>(y), 0}), rel * r) << e_named << " " << m;
      EXPECT_LT(distance(got.vel, {static_cast<double>(vx), static_cast<double>(vy), 0}), rel * v)
          << e_named << " " << m;
    }
  }
}

// Near the parabola from either side, and on it: the energy and the angular
// momentum kept, and a drift there and back returns to the start.
TEST(KeplerDrift, KeepsItsInvariantsNearTheParabolaAndRetracesItself) {
  const double q = au;
  const double escape = std::sqrt(2 * sun_gm / q);
  for (const double factor : {1 - 1e-9, 1.0, 1 + 1e-9, 1 - 1e-3, 1 + 1e-3}) {
    const State start{{q, 0, 0}, {0, escape * factor, 0}};
    const double energy0 = 0.5 * start.vel.sumsq() - sun_gm / q;
    const double scale = sun_gm / q;
    for (const double days : {0.5, 30.0, 3650.0, 365250.0}) {
      const double h = days * 86400;
      const State s = kepler_drift(sun_gm, start, h);
      const double energy = 0.5 * s.vel.sumsq() - sun_gm / s.pos.mag();
      EXPECT_LT(std::fabs(energy - energy0), 1e-13 * scale) << factor << " " << days;
      const double l = s.pos.x * s.vel.y - s.pos.y * s.vel.x;
      EXPECT_LT(std::fabs(l - q * start.vel.y), 1e-13 * q * start.vel.y) << factor << " " << days;
      const State back = kepler_drift(sun_gm, s, -h);
      EXPECT_LT(distance(back.pos, start.pos), 1e-12 * s.pos.mag()) << factor << " " << days;
    }
  }
}

// Steps that add up: many short drifts end where one long one does.
TEST(KeplerDrift, ShortDriftsComposeIntoALongOne) {
  const State start = elliptic_start(5.2 * au, 0.3, 0.7);
  const double h = 40 * 86400.0;
  State s = start;
  for (int i = 0; i < 1000; ++i) {
    s = kepler_drift(sun_gm, s, h);
  }
  const State once = kepler_drift(sun_gm, start, 1000 * h);
  EXPECT_LT(distance(s.pos, once.pos), 1e-11 * 5.2 * au);
}

TEST(KeplerDrift, NoTimeIsTheStartAndBadInputIsNaN) {
  const State start = elliptic_start(au, 0.5, 1.0);
  const State same = kepler_drift(sun_gm, start, 0);
  EXPECT_EQ(same.pos.x, start.pos.x);
  EXPECT_EQ(same.vel.z, start.vel.z);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(kepler_drift(0, start, 1).pos.x));
  EXPECT_TRUE(std::isnan(kepler_drift(-sun_gm, start, 1).pos.x));
  EXPECT_TRUE(std::isnan(kepler_drift(sun_gm, {{0, 0, 0}, start.vel}, 1).pos.x));
  EXPECT_TRUE(std::isnan(kepler_drift(sun_gm, start, nan).vel.y));
  EXPECT_TRUE(std::isnan(kepler_drift(sun_gm, {{nan, 0, 0}, start.vel}, 1).pos.y));
}

}  // namespace
}  // namespace helioloop
