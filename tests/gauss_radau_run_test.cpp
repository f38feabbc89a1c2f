#include "dynamics/gauss_radau_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "dynamics/orbit.hpp"
#include "dynamics/relativity.hpp"
#include "kepler/kepler.hpp"
#include "methods_energy.hpp"

namespace helioloop {
namespace {

// Burrau's Pythagorean problem (Szebehely and Peters 1967, AJ 72, 876) in
// G = 1 units given as SI: GM 3, 4 and 5 m³/s² at rest at (1, 3), (−2, −1)
// and (1, −1) m. By t = 70 s the masses 4 and 5 are a binary and the
// mass 3 escapes.
TEST(GaussRadau15Run, BurrausProblemEndsInABinaryAndAnEscape) {
  System system{
      {{"three", 3, {1, 3, 0}, {0, 0, 0}}, {"four", 4, {-2, -1, 0}, {0, 0, 0}}, {"five", 5, {1, -1, 0}, {0, 0, 0}}}};
  test::EnergyWatch watch;
  const RunOutcome done = run(system, AdaptiveRun{ForceModel::newtonian, 70}, Sampling{}, watch);
  ASSERT_EQ(done.end, RunEnd::finished);
  EXPECT_EQ(watch.times.back(), 70);
  EXPECT_NEAR(watch.start, -769.0 / 60, 1e-14);
  EXPECT_LT(watch.worst, 1e-10);
  const Body& b3 = system.bodies[0];
  const Body& b4 = system.bodies[1];
  const Body& b5 = system.bodies[2];
  const Vect3d r = b5.pos - b4.pos;
  const Vect3d w = b5.vel - b4.vel;
  EXPECT_NEAR(1 / (2 / r.mag() - w.sumsq() / 9), 0.557, 0.01);  // the binary's a
  const Vect3d out = b3.pos - (b4.pos * 4 + b5.pos * 5) * (1.0 / 9);
  const Vect3d out_v = b3.vel - (b4.vel * 4 + b5.vel * 5) * (1.0 / 9);
  EXPECT_NEAR(out.mag(), 28.3, 0.5);
  EXPECT_NEAR((out.x * out_v.x + out.y * out_v.y + out.z * out_v.z) / out.mag(), 2.33, 0.05);
}

// Halley's comet about the Sun from perihelion: one period later within a
// kilometre of its exact orbit, in at most 100,000 force evaluations.
TEST(GaussRadau15Run, HalleyOnePeriodWithinAKilometreOfItsExactOrbit) {
  const double au = 1.495978707e11;  // m
  const double q = 0.586 * au, big_q = 35.08 * au;
  const double sun = G * sunmass, comet = G * 2.2e14;
  const double gm = sun + comet;
  const double a = (q + big_q) / 2;
  const State start{{q, 0, 0}, {0, std::sqrt(gm * (2 / q - 1 / a)), 0}};
  const KeplerOrbit exact = KeplerOrbit::from_start(gm, start).value();
  System system{{{"sun", sun, {0, 0, 0}, {0, 0, 0}}, {"halley", comet, start.pos, start.vel}}};
  test::EnergyWatch watch;
  const RunOutcome done = run(system, AdaptiveRun{ForceModel::newtonian, exact.period()}, Sampling{}, watch);
  ASSERT_EQ(done.end, RunEnd::finished);
  const Vect3d relative = system.bodies[1].pos - system.bodies[0].pos;
  EXPECT_LT((relative - exact.at(exact.period()).pos).mag(), 1000);
  EXPECT_LE(done.force_evaluations, 100000);
  EXPECT_GT(done.force_evaluations, 15 * done.steps);
}

// A force of the velocities: Mercury about the Sun under the first
// post-Newtonian gravity keeps that gravity's energy, not Newton's, which
// swings with the distance by some 10^-8.
class RelativisticEnergy final : public SystemObserver {
 public:
  bool sample(std::int64_t /*step*/, double /*time*/, const System& system) override {
    const double e = relativistic_energy(system);
    const double n = energy(system);
    if (first) {
      e0 = e;
      n0 = n;
      first = false;
    }
    worst = std::fmax(worst, std::fabs((e - e0) / e0));
    newtonian_worst = std::fmax(newtonian_worst, std::fabs((n - n0) / n0));
    return true;
  }
  bool first = true;
  double e0 = 0, n0 = 0, worst = 0, newtonian_worst = 0;
};

TEST(GaussRadau15Run, KeepsTheRelativisticEnergyOfMercury) {
  const double q = 46.0e9, big_q = 69.82e9;  // m, Mercury's perihelion and aphelion
  const double sun = G * sunmass, mercury = G * 0.330e24;
  const double a = (q + big_q) / 2;
  System system{{{"sun", sun, {0, 0, 0}, {0, 0, 0}},
                 {"mercury", mercury, {q, 0, 0}, {0, std::sqrt((sun + mercury) * (2 / q - 1 / a)), 0}}}};
  system = barycentric(system);
  RelativisticEnergy watch;
  const double days = 86400;
  const RunOutcome done = run(system, AdaptiveRun{ForceModel::relativistic, 880 * days}, Sampling{0, 2 * days}, watch);
  ASSERT_EQ(done.end, RunEnd::finished);
  EXPECT_LT(watch.worst, 1e-13);
  EXPECT_GT(watch.newtonian_worst, 1e-9);
}

class Recorder final : public SystemObserver {
 public:
  explicit Recorder(std::int64_t stop_after = -1) : stop_after_{stop_after} {}
  bool sample(std::int64_t step, double time, const System&) override {
    steps.push_back(step);
    times.push_back(time);
    return stop_after_ < 0 || static_cast<std::int64_t>(steps.size()) <= stop_after_;
  }
  std::vector<std::int64_t> steps;
  std::vector<double> times;

 private:
  std::int64_t stop_after_;
};

System two_bodies() {
  const double v = std::sqrt(G * sunmass / 1.5e11);
  return System{{{"sun", G * sunmass, {0, 0, 0}, {0, 0, 0}}, {"planet", 0, {1.5e11, 0, 0}, {0, v, 0}}}};
}

// By time it lands on each multiple, by count on each n-th step, and the
// end always; an observer's false ends the run there.
TEST(GaussRadau15Run, SamplesLandOnTheirTimesAndTheEnd) {
  const double day = 86400;
  System system = two_bodies();
  Recorder by_time;
  const RunOutcome done = run(system, AdaptiveRun{ForceModel::newtonian, 100.5 * day}, Sampling{0, 10 * day}, by_time);
  ASSERT_EQ(by_time.times.size(), 12U);
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(by_time.times[i], static_cast<double>(i) * (10 * day));
  }
  EXPECT_EQ(by_time.times.back(), 100.5 * day);
  EXPECT_EQ(by_time.steps.back(), done.steps);

  System again = two_bodies();
  Recorder by_count;
  const RunOutcome counted = run(again, AdaptiveRun{ForceModel::newtonian, 100.5 * day}, Sampling{3, 0}, by_count);
  for (std::size_t i = 1; i + 1 < by_count.steps.size(); ++i) {
    EXPECT_EQ(by_count.steps[i], 3 * static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(by_count.steps.back(), counted.steps);

  System stopped = two_bodies();
  Recorder once{1};
  EXPECT_EQ(run(stopped, AdaptiveRun{ForceModel::newtonian, 100 * day}, Sampling{1, 0}, once).end, RunEnd::stopped);
  EXPECT_EQ(once.steps.size(), 2U);
}

TEST(GaussRadau15Run, RefusesBadSettingsAndEndsOnACollision) {
  Recorder r;
  System system = two_bodies();
  EXPECT_THROW(run(system, AdaptiveRun{ForceModel::newtonian, -1}, Sampling{}, r), std::invalid_argument);
  EXPECT_THROW(run(system, AdaptiveRun{ForceModel::newtonian, 1, 0}, Sampling{}, r), std::invalid_argument);
  EXPECT_THROW(run(system, AdaptiveRun{ForceModel::newtonian, 1, 1e-9, -1}, Sampling{}, r), std::invalid_argument);
  // Head on from rest: they meet, or the forces turn non-finite first.
  System fall{{{"a", 1, {-1, 0, 0}, {0, 0, 0}}, {"b", 1, {1, 0, 0}, {0, 0, 0}}}};
  const RunOutcome done = run(fall, AdaptiveRun{ForceModel::newtonian, 10}, Sampling{}, r);
  EXPECT_TRUE(done.end == RunEnd::collision || done.end == RunEnd::not_finite);
  EXPECT_TRUE(fall.bodies[0].pos.finite());
}

// The run's bits, pinned: the same on every target and in every build.
TEST(GaussRadau15Run, BitsArePinned) {
  System burrau{
      {{"three", 3, {1, 3, 0}, {0, 0, 0}}, {"four", 4, {-2, -1, 0}, {0, 0, 0}}, {"five", 5, {1, -1, 0}, {0, 0, 0}}}};
  Recorder r;
  run(burrau, AdaptiveRun{ForceModel::newtonian, 20}, Sampling{}, r);
  EXPECT_EQ(test::fingerprint(burrau), 0x31478873c550215bU) << std::hex << test::fingerprint(burrau);
}

}  // namespace
}  // namespace helioloop
