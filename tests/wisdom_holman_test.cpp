#include "dynamics/wisdom_holman.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "dynamics/gauss_radau_run.hpp"
#include "dynamics/system_run.hpp"
#include "kepler/kepler.hpp"
#include "methods_energy.hpp"
#include "outer_planets.hpp"

namespace helioloop {
namespace {

namespace op = support::outer_planets;
constexpr double day = 86400;
constexpr double julian_year = 365.25 * day;

// The outer planets at 40 days a step for a thousand years: the map's
// energy error a small fraction of the leapfrog's at the same step, and
// the planets where Gauss–Radau at its default tolerance puts them, while
// the leapfrog's Jupiter has fallen astronomical units behind.
TEST(WisdomHolman, OuterPlanetsKeepTheirEnergyAndTheirPlaces) {
  const std::int64_t steps = static_cast<std::int64_t>(1000 * julian_year / (40 * day));
  const Sampling every_year{0, julian_year};
  System map_system = op::system();
  test::EnergyWatch map;
  const RunOutcome done = run(map_system, WisdomHolmanRun{40 * day, steps}, every_year, map);
  EXPECT_EQ(done.end, RunEnd::finished);
  EXPECT_EQ(done.steps, steps);
  EXPECT_EQ(done.force_evaluations, steps + 1);
  System leap_system = op::system();
  test::EnergyWatch leap;
  run(leap_system, FixedStepRun{Method::leapfrog, ForceModel::newtonian, 40 * day, steps}, every_year, leap);
  EXPECT_LT(map.worst, leap.worst / 100) << map.worst << " vs " << leap.worst;
  EXPECT_LT(map.worst, 5e-7);
  System reference = op::system();
  test::EnergyWatch tight;
  run(reference, AdaptiveRun{ForceModel::newtonian, static_cast<double>(steps) * 40 * day}, Sampling{}, tight);
  for (std::size_t k = 1; k < 5; ++k) {
    EXPECT_LT((map_system.bodies[k].pos - reference.bodies[k].pos).mag(), 2e-3 * op::au) << k;
  }
  EXPECT_GT((leap_system.bodies[1].pos - reference.bodies[1].pos).mag(), 1 * op::au);
  // The bits, pinned: the same on every target and in every build.
  EXPECT_EQ(test::fingerprint(map_system), 0xe5fce966e662785eU) << std::hex << test::fingerprint(map_system);
  EXPECT_EQ(test::fingerprint(reference), 0x3fcd42675bf0077bU) << std::hex << test::fingerprint(reference);
}

// With the other planets weightless, each Jacobi orbit is its body's
// heliocentric Kepler orbit about the Sun: the map is exact to rounding.
TEST(WisdomHolman, IsTheExactKeplerOrbitForOneBody) {
  System system = op::system();
  system.bodies.erase(system.bodies.begin() + 2, system.bodies.end());
  system.bodies[0].vel = {0, 0, 0};
  system.bodies[1].gm = 0;
  const State start{system.bodies[1].pos, system.bodies[1].vel};
  const KeplerOrbit exact = KeplerOrbit::from_start(system.bodies[0].gm, start).value();
  test::EnergyWatch watch;
  const std::int64_t steps = 1000;
  run(system, WisdomHolmanRun{40 * day, steps}, Sampling{}, watch);
  const State want = exact.at(steps * 40 * day);
  EXPECT_LT((system.bodies[1].pos - want.pos).mag(), 1e-9 * want.pos.mag());
}

// The symplectic corrector: the map's error to first order in the
// interaction gone, the energy error some 500 times smaller at 40 days a
// step; with no step, its inverse and itself give the start back.
TEST(WisdomHolman, TheCorrectorBuysTwoOrdersOfMagnitude) {
  const std::int64_t steps = static_cast<std::int64_t>(1000 * julian_year / (40 * day));
  const Sampling every_year{0, julian_year};
  System plain_system = op::system();
  test::EnergyWatch plain;
  run(plain_system, WisdomHolmanRun{40 * day, steps}, every_year, plain);
  System corrected_system = op::system();
  test::EnergyWatch corrected;
  const RunOutcome done = run(corrected_system, WisdomHolmanRun{40 * day, steps, true}, every_year, corrected);
  EXPECT_LT(corrected.worst, plain.worst / 100) << corrected.worst << " vs " << plain.worst;
  // Two evaluations for the start's corrector, two for each later sample's.
  EXPECT_EQ(done.force_evaluations, steps + 1 + 2 * static_cast<std::int64_t>(corrected.times.size()));
  System same = op::system();
  run(same, WisdomHolmanRun{40 * day, 0, true}, Sampling{}, corrected);
  const System start = op::system();
  for (std::size_t k = 0; k < start.bodies.size(); ++k) {
    EXPECT_LT((same.bodies[k].pos - start.bodies[k].pos).mag(), 1e-12 * 30 * op::au) << k;
  }
}

// Galilean invariance: the system moving as a whole runs as it does at
// rest, carried along; its barycentre drifts with it.
TEST(WisdomHolman, ASystemInMotionIsCarriedAlong) {
  const Vect3d boost{3e4, -1e4, 5e3};  // m/s
  System rest = op::system();
  System moving = op::system();
  for (Body& b : moving.bodies) {
    b.vel += boost;
  }
  test::EnergyWatch watch;
  const std::int64_t steps = 100;
  run(rest, WisdomHolmanRun{40 * day, steps}, Sampling{}, watch);
  run(moving, WisdomHolmanRun{40 * day, steps}, Sampling{}, watch);
  const Vect3d carried = boost * (static_cast<double>(steps) * 40 * day);
  for (std::size_t k = 0; k < rest.bodies.size(); ++k) {
    EXPECT_LT((moving.bodies[k].pos - carried - rest.bodies[k].pos).mag(), 1e3) << k;
    EXPECT_LT((moving.bodies[k].vel - boost - rest.bodies[k].vel).mag(), 1e-6) << k;
  }
}

TEST(WisdomHolman, RefusesWhatTheFixedStepRunRefuses) {
  System system = op::system();
  test::EnergyWatch watch;
  EXPECT_THROW(run(system, WisdomHolmanRun{0, 10}, Sampling{}, watch), std::invalid_argument);
  EXPECT_THROW(run(system, WisdomHolmanRun{day, -1}, Sampling{}, watch), std::invalid_argument);
  system.bodies[2].pos = system.bodies[1].pos;
  EXPECT_THROW(run(system, WisdomHolmanRun{day, 10}, Sampling{}, watch), std::invalid_argument);
}

}  // namespace
}  // namespace helioloop
