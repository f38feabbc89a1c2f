#include "dynamics/gauss_radau.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dynamics/gauss_radau_constants.hpp"
#include "dynamics/orbit.hpp"
#include "kepler/kepler.hpp"
#include "power/error_free.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop {
namespace {

// One body about a fixed centre of gravitational parameter gm.
class CentralForce final : public Accelerations {
 public:
  explicit CentralForce(double gm) : gm_{gm} {}
  bool evaluate(std::span<const double> pos, std::span<const double>, std::span<double> acc, int) override {
    const double s = -gm_ * inverse_three_halves((pos[0] * pos[0] + pos[1] * pos[1]) + pos[2] * pos[2]);
    acc[0] = pos[0] * s;
    acc[1] = pos[1] * s;
    acc[2] = pos[2] * s;
    return true;
  }
  [[nodiscard]] bool uses_velocities() const override { return false; }

 private:
  double gm_;
};

// Mutual gravitation, G·m given for each body.
class Gravitation final : public Accelerations {
 public:
  explicit Gravitation(std::vector<double> gm) : gm_{std::move(gm)} {}
  bool evaluate(std::span<const double> pos, std::span<const double>, std::span<double> acc, int) override {
    const std::size_t n = gm_.size();
    for (double& a : acc) {
      a = 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const double dx = pos[3 * j] - pos[3 * i];
        const double dy = pos[3 * j + 1] - pos[3 * i + 1];
        const double dz = pos[3 * j + 2] - pos[3 * i + 2];
        const double s = inverse_three_halves((dx * dx + dy * dy) + dz * dz);
        acc[3 * i] += dx * (gm_[j] * s);
        acc[3 * i + 1] += dy * (gm_[j] * s);
        acc[3 * i + 2] += dz * (gm_[j] * s);
        acc[3 * j] -= dx * (gm_[i] * s);
        acc[3 * j + 1] -= dy * (gm_[i] * s);
        acc[3 * j + 2] -= dz * (gm_[i] * s);
      }
    }
    return true;
  }
  [[nodiscard]] bool uses_velocities() const override { return false; }

 private:
  std::vector<double> gm_;
};

// x'' = −x − γ·x': the velocity enters, and the solution is known.
class DampedSpring final : public Accelerations {
 public:
  bool evaluate(std::span<const double> pos, std::span<const double> vel, std::span<double> acc, int) override {
    for (std::size_t i = 0; i < pos.size(); ++i) {
      acc[i] = -pos[i] - gamma * vel[i];
    }
    return true;
  }
  [[nodiscard]] bool uses_velocities() const override { return true; }
  static constexpr double gamma = 0.1;
};

double distance(std::span<const double> a, const Vect3d& b) { return Vect3d{a[0] - b.x, a[1] - b.y, a[2] - b.z}.mag(); }

// Against y^7 in long double, not pow(x, 1.0/7): 1.0/7 is not 1/7, and
// at 10^-300 that alone moves pow's result by some 30 ulps.
TEST(SeventhRoot, RaisedToTheSeventhGivesItsArgument) {
  for (const double x : {1e-300, 3e-17, 0.001, 0.5, 1.0, 2.0, 100.0, 1e9, 7.3e200, 0x1p-1074}) {
    const long double y = seventh_root(x);
    const long double y2 = y * y;
    EXPECT_LT(std::fabs(static_cast<double>((y2 * y2) * (y2 * y) / x - 1)), 7 * 0x1p-52) << x;
  }
  EXPECT_NEAR(seventh_root(128), 2, 0x1p-51);
  EXPECT_NEAR(seventh_root(0x1p-70), 0x1p-10, 0x1p-61);
}

// The fit's products with its tables are x·(hi + lo) rounded once: within
// half the spacing of doubles beside the result of the exact value, which
// the four parts of Dekker's products hold. A table rounded to doubles, or
// x·hi + x·lo rounded twice, is off by the same fraction of an ulp in every
// step, which made the ensemble's energy drift.
TEST(GaussRadau15, TheFitsProductsAreRoundedOnce) {
  struct Table {
    const double* hi;
    const double* lo;
    std::size_t size;
  };
  const Table tables[] = {
      {radau::inverse_differences.data(), radau::inverse_differences_low.data(), radau::inverse_differences.size()},
      {radau::g_to_b.data(), radau::g_to_b_low.data(), radau::g_to_b.size()},
  };
  int low_parts = 0;
  std::int64_t off = 0;  // products that x·hi alone would round otherwise
  for (const Table& t : tables) {
    for (std::size_t k = 0; k < t.size; ++k) {
      low_parts += t.lo[k] != 0 ? 1 : 0;
      for (int i = 0; i < 2000; ++i) {
        // Spread over [1, 2) by the golden ratio, in three binades, both signs.
        const double m = 1 + std::fmod(i * 0.6180339887498949, 1.0);
        const double x = std::ldexp(i % 2 == 0 ? m : -m, (i % 3 - 1) * 40);
        const double r = table_product(x, t.hi[k], t.lo[k]);
        double p1 = 0, e1 = 0, p2 = 0, e2 = 0;
        error_free::product(x, t.hi[k], p1, e1);
        error_free::product(x, t.lo[k], p2, e2);
        const double d = (((r - p1) - e1) - p2) - e2;  // r minus the exact value
        const double spacing = std::fabs(std::nextafter(r, d > 0 ? -INFINITY : INFINITY) - r);
        ASSERT_LE(std::fabs(d), spacing / 2 * (1 + 0x1p-40)) << k << " " << x;
        off += r != x * t.hi[k] ? 1 : 0;
      }
    }
  }
  EXPECT_GT(low_parts, 40);
  EXPECT_GT(off, 1000);
  // Where Veltkamp's split would overflow, the plain product.
  EXPECT_EQ(table_product(0x1p1000, radau::g_to_b[3], radau::g_to_b_low[3]), 0x1p1000 * radau::g_to_b[3]);
  EXPECT_EQ(table_product(-INFINITY, 2, 0), -INFINITY);
}

constexpr double sun_gm = G * sunmass;
constexpr double au = 1.495978707e11;  // m

// Halley's comet, e = 0.967, one period from perihelion: within a kilometre
// of its exact orbit, in far fewer force evaluations than a fixed step needs.
TEST(GaussRadau15, HalleyOnePeriodFromPerihelionWithinAKilometre) {
  const double q = 0.586 * au, big_q = 35.08 * au;
  const double a = (q + big_q) / 2;
  const State start{{q, 0, 0}, {0, std::sqrt(sun_gm * (2 / q - 1 / a)), 0}};
  const KeplerOrbit exact = KeplerOrbit::from_start(sun_gm, start).value();
  GaussRadau15 run{{q, 0, 0}, {0, start.vel.y, 0}, 1e-9, 3600};
  CentralForce sun{sun_gm};
  ASSERT_TRUE(run.advance_to(exact.period(), sun));
  EXPECT_EQ(run.time(), exact.period());
  const State want = exact.at(exact.period());
  EXPECT_LT(distance(run.positions(), want.pos), 1000);
  EXPECT_LE(run.force_evaluations(), 100000);
  // The whole period's error at its largest, too: sampled every year.
  GaussRadau15 sampled{{q, 0, 0}, {0, start.vel.y, 0}, 1e-9, 3600};
  double worst = 0;
  for (int year = 1; year <= 76; ++year) {
    const double t = std::fmin(year * 365.25 * 86400, exact.period());
    ASSERT_TRUE(sampled.advance_to(t, sun));
    worst = std::fmax(worst, distance(sampled.positions(), exact.at(t).pos));
  }
  EXPECT_LT(worst, 1000);
}

// Burrau's Pythagorean problem (Szebehely and Peters 1967, AJ 72, 876), G = 1:
// by t = 70 the masses 4 and 5 are a binary and the mass 3 leaves.
TEST(GaussRadau15, BurrausThreeBodiesEndAsABinaryAndAnEscape) {
  const std::vector<double> gm{3, 4, 5};
  Gravitation forces{gm};
  GaussRadau15 run{{1, 3, 0, -2, -1, 0, 1, -1, 0}, std::vector<double>(9, 0), 1e-9, 1e-3};
  ASSERT_TRUE(run.advance_to(70, forces));
  const auto x = run.positions();
  const auto v = run.velocities();
  const auto at = [](std::span<const double> s, std::size_t body) {
    return Vect3d{s[3 * body], s[3 * body + 1], s[3 * body + 2]};
  };
  double kinetic = 0, potential = 0;
  for (int i = 0; i < 3; ++i) {
    kinetic += 0.5 * gm[i] * at(v, i).sumsq();
    for (int j = i + 1; j < 3; ++j) {
      const Vect3d d{at(x, j).x - at(x, i).x, at(x, j).y - at(x, i).y, 0};
      potential -= gm[i] * gm[j] / d.mag();
    }
  }
  // This force's order of sums gives other bits than the engine's, and so
  // another path through the close passes, whose rounding sets the error:
  // the engine's run holds it to 10^-10 (gauss_radau_run_test.cpp).
  EXPECT_LT(std::fabs((kinetic + potential) - (-769.0 / 60)), 1e-9 * (769.0 / 60));
  // The binary's relative orbit and the third body from its barycentre.
  const Vect3d r{at(x, 2).x - at(x, 1).x, at(x, 2).y - at(x, 1).y, 0};
  const Vect3d w{at(v, 2).x - at(v, 1).x, at(v, 2).y - at(v, 1).y, 0};
  const double binary_a = 1 / (2 / r.mag() - w.sumsq() / 9);
  EXPECT_NEAR(binary_a, 0.557, 0.01);
  const Vect3d bary{(4 * at(x, 1).x + 5 * at(x, 2).x) / 9, (4 * at(x, 1).y + 5 * at(x, 2).y) / 9, 0};
  const Vect3d bary_v{(4 * at(v, 1).x + 5 * at(v, 2).x) / 9, (4 * at(v, 1).y + 5 * at(v, 2).y) / 9, 0};
  const Vect3d out{at(x, 0).x - bary.x, at(x, 0).y - bary.y, 0};
  const Vect3d out_v{at(v, 0).x - bary_v.x, at(v, 0).y - bary_v.y, 0};
  EXPECT_NEAR(out.mag(), 28.3, 0.5);
  EXPECT_NEAR((out.x * out_v.x + out.y * out_v.y) / out.mag(), 2.33, 0.05);
}

// A force of the velocity: the damped spring from x = 1 at rest, against
// x(t) = e^(−γt/2)·(cos ωt + (γ/2ω)·sin ωt), ω = √(1 − γ²/4).
TEST(GaussRadau15, FollowsAVelocityDependentForce) {
  DampedSpring spring;
  GaussRadau15 run{{1, 0, 0}, {0, 0, 0}, 1e-9, 0.1};
  const double gamma = DampedSpring::gamma;
  const double omega = std::sqrt(1 - gamma * gamma / 4);
  for (const double t : {0.7, 10.0, 50.0}) {
    ASSERT_TRUE(run.advance_to(t, spring));
    const double want = std::exp(-gamma * t / 2) * (std::cos(omega * t) + gamma / (2 * omega) * std::sin(omega * t));
    EXPECT_NEAR(run.positions()[0], want, 1e-13) << t;
  }
}

// The clock lands on every end asked for, bit for bit, and stopping on the
// way changes the run only by the cut steps.
TEST(GaussRadau15, EndsExactlyAtItsSpanAndCountsEveryEvaluation) {
  CentralForce sun{sun_gm};
  const double v = std::sqrt(sun_gm / au);
  GaussRadau15 once{{au, 0, 0}, {0, v, 0}, 1e-9, 86400};
  GaussRadau15 daily{{au, 0, 0}, {0, v, 0}, 1e-9, 86400};
  const double year = 365.25 * 86400;
  ASSERT_TRUE(once.advance_to(year, sun));
  EXPECT_EQ(once.time(), year);
  for (int day = 1; day <= 365; ++day) {
    ASSERT_TRUE(daily.advance_to(day * 86400.0 + 0.1, sun));
    EXPECT_EQ(daily.time(), day * 86400.0 + 0.1);
  }
  ASSERT_TRUE(daily.advance_to(year, sun));
  EXPECT_LT(std::fabs(once.positions()[0] - daily.positions()[0]), 1e-3);
  // A step's evaluations: one at its start and seven a round, two rounds at
  // least; rejected steps are counted, their evaluations too.
  EXPECT_GE(once.force_evaluations(), 15 * once.steps());
  EXPECT_LE(once.force_evaluations(), (1 + 7 * 12) * (once.steps() + once.rejected_steps()));
}

TEST(GaussRadau15, StopsOnANonFiniteForce) {
  CentralForce sun{sun_gm};
  GaussRadau15 run{{0, 0, 0}, {0, 1, 0}, 1e-9, 1};
  EXPECT_FALSE(run.advance_to(10, sun));
  EXPECT_EQ(run.time(), 0);
}

}  // namespace
}  // namespace helioloop
