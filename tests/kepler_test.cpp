#include "kepler/kepler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dynamics/orbit.hpp"
#include "kepler/elements.hpp"
#include "kepler/kepler_detail.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;

// |a − b| in units of 2^-52·|b|.
double ulps(double a, double b) { return std::fabs(a - b) / (0x1p-52 * std::fabs(b)); }
double ulps(const Vect3d& a, const Vect3d& b) {
  const Vect3d d{a.x - b.x, a.y - b.y, a.z - b.z};
  return d.mag() / (0x1p-52 * b.mag());
}

KeplerOrbit orbit(double gm, const State& s) {
  const auto made = KeplerOrbit::from_start(gm, s);
  EXPECT_TRUE(made.ok()) << made.error();
  return made.value();
}

// A function: aphelion_speed is set when its own source starts.
State earth() { return {{eah, 0, 0}, {0, aphelion_speed, 0}}; }
constexpr double sun_gm = G * sunmass;

TEST(KeplerOrbit, EarthsApsidesAfterHalfAndWholePeriods) {
  const KeplerOrbit k = orbit(sun_gm, earth());
  // Kepler's third law from the mean of the apsides.
  const double a = (eah + eph) / 2;
  EXPECT_LT(ulps(k.period(), 2 * M_PI * std::sqrt(a / sun_gm) * a), 8);
  const State perihelion{{-eph, 0, 0}, {0, -perihelion_speed, 0}};
  struct Case {
    double periods;
    State want;
  };
  const Case cases[] = {
      {0, earth()},   {0.5, perihelion},     {1, earth()},   {-0.5, perihelion},
      {100, earth()}, {-1000.5, perihelion}, {1e4, earth()},
  };
  for (const Case& c : cases) {
    const double t = c.periods * k.period();
    const State s = k.at(t);
    // The period and t are rounded: t is off the whole or half period by
    // up to |t|·2^-52, the body by its speed times that.
    const double late = std::fabs(t) * 0x1p-52 * perihelion_speed;
    const double slack = 2 + late / (0x1p-52 * eph);
    EXPECT_LT(ulps(s.pos, c.want.pos), slack) << c.periods;
    EXPECT_LT(ulps(s.vel, c.want.vel), slack) << c.periods;
    EXPECT_EQ(s.pos.z, 0);
    EXPECT_EQ(s.vel.z, 0);
  }
}

// A circular orbit of radius 1 at speed 1 around GM = 1 in three
// orientations, a quarter and a half period on: exact values known.
TEST(KeplerOrbit, CircularOrbitQuarterTurns) {
  const double h = std::sqrt(0.5);
  struct Case {
    State start;
    Vect3d quarter_pos;  // = −(start velocity)·(−1): the velocity's direction
  };
  const Case cases[] = {
      {{{1, 0, 0}, {0, 1, 0}}, {0, 1, 0}},
      {{{0, 0, 1}, {1, 0, 0}}, {1, 0, 0}},
      {{{h, h, 0}, {0, 0, -1}}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    const KeplerOrbit k = orbit(1, c.start);
    // The third start is round only to the rounding of √½.
    EXPECT_LT(ulps(k.period(), 2 * M_PI), 4);
    const State q = k.at(M_PI / 2);
    EXPECT_LT(ulps(q.pos, c.quarter_pos), 4);
    const Vect3d back{-c.start.pos.x, -c.start.pos.y, -c.start.pos.z};
    EXPECT_LT(ulps(q.vel, back), 4);
    const State half = k.at(M_PI);
    EXPECT_LT(ulps(half.pos, back), 4);
  }
}

// Energy and angular momentum along the orbit, for a table of
// eccentricities up to Halley's and beyond, started at aphelion in 3-D
// (where the start's rounding moves the ellipse least).
TEST(KeplerOrbit, KeepsEnergyAndAngularMomentum) {
  const double gm = 1.32712440018e20;
  const double a = 2.7e12;
  for (const double e : {0.0, 1e-9, 0.0167, 0.5, 0.967, 0.99}) {
    // Position along (1, 2, 2)/3, velocity along (2, 1, −2)/3.
    const double far = a * (1 + e);
    const double near = a * (1 - e);
    const double va = std::sqrt(gm * (1 - e) / far);
    const State s{{far / 3, 2 * far / 3, 2 * far / 3}, {2 * va / 3, va / 3, -2 * va / 3}};
    const KeplerOrbit k = orbit(gm, s);
    auto momentum = [](const State& x) {
      return Vect3d{x.pos.y * x.vel.z - x.pos.z * x.vel.y, x.pos.z * x.vel.x - x.pos.x * x.vel.z,
                    x.pos.x * x.vel.y - x.pos.y * x.vel.x};
    };
    const double e0 = s.vel.sumsq() / 2 - gm / s.pos.mag();
    const Vect3d h0 = momentum(s);
    for (int i = -40; i <= 40; ++i) {
      const State x = k.at(k.period() * (i * 0.37 + 0.01));
      const double kinetic = x.vel.sumsq() / 2;
      const double potential = gm / x.pos.mag();
      // Within the rounding of the test's own sum of its two terms.
      EXPECT_LT(std::fabs((kinetic - potential) - e0), 0x1p-49 * (kinetic + potential)) << e << " " << i;
      EXPECT_LT(ulps(momentum(x), h0), 16) << e << " " << i;
      EXPECT_GE(x.pos.mag(), near * (1 - 0x1p-50)) << e << " " << i;
      EXPECT_LE(x.pos.mag(), far * (1 + 0x1p-50)) << e << " " << i;
    }
    // Half a period on: at perihelion, on the far side. Its distance is
    // stationary there, so the rounding of the half period does not move
    // it (the direction it does, by the speed times that).
    const State p = k.at(k.period() / 2);
    EXPECT_LT(ulps(p.pos.mag(), near), 4) << e;
    EXPECT_LT(std::fabs(p.pos.x / p.pos.mag() + 1.0 / 3), 1e-9) << e;
  }
}

// Time runs both ways: from perihelion the orbit at −t is the orbit at t
// mirrored across the apse line.
TEST(KeplerOrbit, BackwardsIsTheMirrorImage) {
  const double gm = 3.986004418e14;
  const double q = 7e6;
  const double e = 0.8;
  const State s{{q, 0, 0}, {0, std::sqrt(gm * (1 + e) / q), 0}};
  const KeplerOrbit k = orbit(gm, s);
  for (const double t : {1.0, 600.0, 5e4, 3e7}) {
    const State f = k.at(t);
    const State b = k.at(-t);
    EXPECT_LT(ulps(b.pos, Vect3d{f.pos.x, -f.pos.y, 0}), 2) << t;
    EXPECT_LT(ulps(b.vel, Vect3d{-f.vel.x, f.vel.y, 0}), 2) << t;
  }
}

TEST(KeplerOrbit, RefusesWhatHasNoEllipse) {
  const double nan = test::nan;
  const double escape = std::sqrt(2 * sun_gm / eah);
  struct Case {
    double gm;
    State start;
    const char* says;
  };
  const Case cases[] = {
      {0, earth(), "GM 0 m^3/s^2 is not a positive finite number"},
      {-1, earth(), "GM -1 m^3/s^2 is not a positive finite number"},
      {nan, earth(), "not a positive finite number"},
      {test::inf, earth(), "not a positive finite number"},
      {sun_gm, {{eah, nan, 0}, {0, aphelion_speed, 0}}, "must be finite"},
      {sun_gm, {{eah, 0, 0}, {0, test::inf, 0}}, "must be finite"},
      {sun_gm, {{0, 0, -0.0}, {0, aphelion_speed, 0}}, "at the central body"},
      {sun_gm, {{eah, 0, 0}, {0, 0, 0}}, "velocity is zero"},
      {sun_gm, {{eah, 0, 0}, {-10, 0, 0}}, "along its position"},
      {sun_gm, {{eah, 0, 0}, {0, escape * 1.001, 0}}, "not bound"},
      {sun_gm, {{eah, 0, 0}, {0, 0, escape * 3}}, "parabolic or hyperbolic"},
      // 2/|r| − v·v/GM = 2 − 4/2 = 0 exactly: parabolic.
      {2, {{1, 0, 0}, {0, 2, 0}}, "not bound"},
  };
  for (const Case& c : cases) {
    const auto made = KeplerOrbit::from_start(c.gm, c.start);
    ASSERT_FALSE(made.ok()) << c.says;
    EXPECT_NE(made.error().find(c.says), std::string::npos) << made.error();
  }
}

// Also a t so late that the reduction of its phase overflows; one a little
// earlier has lost its place on the ellipse but not the ellipse.
TEST(KeplerOrbit, NonFiniteTimesGiveNaN) {
  const KeplerOrbit k = orbit(sun_gm, earth());
  for (const double t : {test::nan, test::inf, -test::inf, 1e308}) {
    const State s = k.at(t);
    EXPECT_TRUE(std::isnan(s.pos.x) && std::isnan(s.pos.y) && std::isnan(s.pos.z));
    EXPECT_TRUE(std::isnan(s.vel.x) && std::isnan(s.vel.y) && std::isnan(s.vel.z));
  }
  const State late = k.at(1e25);
  EXPECT_GE(late.pos.mag(), eph * (1 - 1e-15));
  EXPECT_LE(late.pos.mag(), eah * (1 + 1e-15));
}

// The same bits on every target and at every optimisation: the set-up and
// the state use + − × ÷ and √ only, each rounded on its own. Made on x86-64;
// a difference means an operation that depends on the platform.
TEST(KeplerOrbit, PinnedBits) {
  const double far = 2.7e12 * (1 + 0.967);
  struct Case {
    double gm;
    State start;
    double t;
    double want[6];
    double elements[4];
  };
  const Case cases[] = {
      {sun_gm,
       earth(),
       7.5e6,
       {0x1.edd15485fccc9p+33, 0x1.155fa0d43c429p+37, 0, -0x1.ce9b67fcf9425p+14, 0x1.5d81bfca6e0bfp+11, 0},
       {0x1.16a5a593p+37, 0x1.12133e3bf4353p-6, 0x1.921fb54442d17p+1, 0x1.e186f385bcb0bp+24}},
      {sun_gm,
       earth(),
       -3.3e10,
       {-0x1.a0f2400f6afeap+34, 0x1.10c33a2f5552ap+37, 0, -0x1.c930ddf18f287p+14, -0x1.7c93da620d17bp+12, 0},
       {0x1.16a5a593p+37, 0x1.12133e3bf434bp-6, 0x1.921fb54442d1p+1, 0x1.e186f385bcb0dp+24}},
      {sun_gm,
       {{far / 3, 2 * far / 3, 2 * far / 3}, {2 * 900.0 / 3, 900.0 / 3, -2 * 900.0 / 3}},
       1.234e9,
       {-0x1.c27dbb8932ba2p+36, 0x1.3cb149e528acp+37, 0x1.0ef813d4e1048p+39, 0x1.016db48f2688bp+11,
        0x1.413ed04f4f406p+13, 0x1.00e3632b859e3p+14},
       {0x1.3a3a45c014c09p+41, 0x1.ef6789b29134ap-1, 0x1.5fdbbe9bba775p+2, 0x1.2052117e9852bp+31}},
      {3.986004418e14,
       {{7e6, 1e5, -3e5}, {-100, 9000, 4000}},
       86400.5,
       {-0x1.209ff740cf68bp+25, 0x1.58dac8db533c7p+22, 0x1.0aadf93f2ee9ep+22, -0x1.232afe7ca9c72p+10,
        -0x1.74e89d976fecbp+10, -0x1.2e6aa52a966dcp+9},
       {0x1.6ae6cafbc79eep+24, 0x1.69307f544e363p-1, 0x1.8da259665c33dp+2, 0x1.1d2b911b35f1bp+15}},
  };
  for (const Case& c : cases) {
    const State x = orbit(c.gm, c.start).at(c.t);
    const double got[] = {x.pos.x, x.pos.y, x.pos.z, x.vel.x, x.vel.y, x.vel.z};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(bits(got[i]), bits(c.want[i])) << c.t << " " << i;
    }
    const Elements el = elements_of(c.gm, x);
    const double figures[] = {el.a, el.e, el.argp, el.period};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bits(figures[i]), bits(c.elements[i])) << c.t << " element " << i;
    }
  }
}

// The solver in double at the eccentricities and anomalies where Newton's
// method is hardest: near perihelion at e close to 1, and at aphelion.
TEST(KeplerSolver, SolvesKeplersEquation) {
  for (const double e : {0.0, 1e-12, 0.3, 0.967, 0.99, 0.999999}) {
    for (const double m : {1e-300, 1e-12, 1e-6, 0.01, 0.5, 1.0, 1.5, 3.0, kepler::pi_below}) {
      const double x = kepler::eccentric_anomaly(m, e);
      EXPECT_LE(std::fabs((x - e * std::sin(x)) - m), 4e-16 * (x + m)) << e << " " << m;
      EXPECT_LE(x, kepler::pi_below);
    }
    EXPECT_EQ(bits(kepler::eccentric_anomaly(0, e)), bits(0.0));
  }
}

}  // namespace
}  // namespace helioloop
