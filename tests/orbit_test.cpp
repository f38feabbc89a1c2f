#include "dynamics/orbit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dynamics/orbit_run.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;
using test::opaque;

TEST(OrbitModel, DerivedConstantsToTheLastBit) {
  EXPECT_EQ(bits(aphelion_speed), bits(29291.245568309667));
  EXPECT_EQ(bits(earth_at_aphelion.vel.y), bits(aphelion_speed));
  EXPECT_EQ(bits(perihelion_speed), bits(30287.898643325065));
  EXPECT_EQ(bits(mean_energy), bits(-2.649179163880079e33));
  EXPECT_EQ(bits(energy_factor), bits(-7.926211599371e44));
  // Computed at run time from opaque inputs, not folded by the compiler.
  EXPECT_EQ(bits(eov(opaque(G), sunmass, opaque(eah), eph)), bits(aphelion_speed));
  EXPECT_EQ(bits(eov(opaque(G), sunmass, opaque(eph), eah)), bits(perihelion_speed));
}

TEST(OrbitModel, ApsisSpeedsKeepEnergyAndAngularMomentum) {
  // Vis-viva at both ends of one ellipse: same energy, same r·v.
  EXPECT_NEAR(energy(eah, aphelion_speed) / energy(eph, perihelion_speed), 1.0, 1e-15);
  EXPECT_NEAR((eah * aphelion_speed) / (eph * perihelion_speed), 1.0, 1e-15);
  EXPECT_LT(aphelion_speed, perihelion_speed);
}

TEST(OrbitModel, RelativeEnergyError) {
  struct Case {
    double maxe, mine, percent;
  };
  const Case cases[] = {
      {-4, -5, 25},
      {-5, -4, 20},
      {2, 2, 0},
      // The difference is taken before the absolute value.
      {1, -1, 200},
      // Times 100 before the division: 3·100/18 rounds to ...668, while
      // 3/18·100 and 3·(100/18) give ...664.
      {-18, -15, 16.666666666666668},
  };
  for (const Case& c : cases) {
    RunResult r{};
    r.maxe = opaque(c.maxe);
    r.mine = opaque(c.mine);
    EXPECT_EQ(bits(relative_energy_error(r)), bits(c.percent)) << c.maxe << " " << c.mine;
  }
}

// What one step yields, as an observer sees it.
struct Steps {
  std::vector<StepState> seen;
  void operator()(const StepState& state) { seen.push_back(state); }
};

// Explicit Euler written out on bare doubles: both velocities from gravity at
// the old position, the position moved with the old velocity. z stays 0 and
// adds nothing to a sum.
std::vector<StepState> explicit_euler_steps(VelocityUpdate form, double dt, int steps) {
  const double k = ((-G) * sunmass) * dt;
  double px = eah, py = 0, vx = 0, vy = aphelion_speed, t = 0;
  std::vector<StepState> seen;
  for (int step = 0; step < steps; ++step) {
    const double s = inverse_three_halves<build_power>(px * px + py * py);
    const double ox = vx, oy = vy;
    if (form == VelocityUpdate::folded) {
      vx += (px * s) * k;
      vy += (py * s) * k;
    } else {
      vx += (((px * s) * (-G)) * sunmass) * dt;
      vy += (((py * s) * (-G)) * sunmass) * dt;
    }
    const double v = std::sqrt(vx * vx + vy * vy);
    px += ox * dt;
    py += oy * dt;
    const double r = std::sqrt(px * px + py * py);
    t += dt;
    seen.push_back({t, r, v, energy(r, v), px * px + py * py, {px, py, 0}, {vx, vy, 0}});
  }
  return seen;
}

TEST(OrbitRun, ExplicitEulerIsTheWrittenOutStep) {
  constexpr int steps = 20'000;
  // At 7 s, unlike 10 s, ((-G)·M)·dt and (-G)·(M·dt) round apart.
  RunSettings seven = programs::simulator;
  seven.dt = 7;
  for (const RunSettings& settings : {programs::simulator, programs::energy_program, seven}) {
    SCOPED_TRACE(settings.form == VelocityUpdate::folded ? "folded" : "stepwise");
    SCOPED_TRACE(settings.dt);
    // A span that ends the run after exactly that many steps.
    Steps run;
    RunSettings explicit_euler = settings;
    explicit_euler.method = Method::explicit_euler;
    explicit_euler.span = (steps - 0.5) * settings.dt;
    run_orbit(explicit_euler, run);
    const std::vector<StepState> ref = explicit_euler_steps(settings.form, settings.dt, steps);
    ASSERT_EQ(run.seen.size(), ref.size());
    for (std::size_t i = 0; i < ref.size(); ++i) {
      ASSERT_EQ(bits(run.seen[i].time), bits(ref[i].time)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].r), bits(ref[i].r)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].v), bits(ref[i].v)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].e), bits(ref[i].e)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].r2), bits(ref[i].r2)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].pos.x), bits(ref[i].pos.x)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].pos.y), bits(ref[i].pos.y)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].vel.x), bits(ref[i].vel.x)) << "step " << i;
      ASSERT_EQ(bits(run.seen[i].vel.y), bits(ref[i].vel.y)) << "step " << i;
    }
  }
}

// The run's span ends it like the year: with the first step past it, so a
// step landing on it exactly is followed by one more.
TEST(OrbitRun, SpanEndsTheRunWithTheFirstStepPastIt) {
  struct Case {
    Method method;
    double span;
    int steps;
  };
  const Case cases[] = {
      {Method::semi_implicit, duration, 31558},       // one year of 1000 s steps: 31557.6 of them
      {Method::explicit_euler, 2 * duration, 63116},  // two years
      {Method::semi_implicit, 63116000, 63117},       // on a step exactly
      {Method::explicit_euler, 1, 1},                 // shorter than a step
  };
  RunSettings settings = programs::simulator;
  settings.dt = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    Steps run;
    settings.method = c.method;
    settings.span = c.span;
    const RunResult r = run_orbit(settings, run);
    ASSERT_EQ(run.seen.size(), static_cast<std::size_t>(c.steps));
    EXPECT_EQ(r.iterations, c.steps - 1);
    EXPECT_EQ(run.seen.back().time, c.steps * 1000.0);
  }
}

// An observer that answers false ends the run after that step, its result
// the trackers so far; one that answers true lets it run to its span.
TEST(OrbitRun, AnObserverThatAnswersFalseEndsIt) {
  RunSettings settings = programs::simulator;
  settings.dt = 1000;
  for (const int stop_after : {1, 5, 40000}) {
    SCOPED_TRACE(stop_after);
    int seen = 0;
    double last_time = 0;
    const RunResult r = run_orbit(settings, [&](const StepState& s) {
      ++seen;
      last_time = s.time;
      return seen < stop_after;
    });
    const int steps = stop_after < 31558 ? stop_after : 31558;
    EXPECT_EQ(seen, steps);
    EXPECT_EQ(r.iterations, steps - 1);
    EXPECT_EQ(last_time, steps * 1000.0);
  }
}

TEST(OrbitRun, StepLongerThanTheYearMakesExactlyOne) {
  const RunResult r = run_orbit({.dt = 4e7, .form = VelocityUpdate::folded, .track_energy = true, .max_start = -1e300});
  EXPECT_EQ(r.iterations, 0);
  // One sample each: every tracker pair saw the same value.
  EXPECT_EQ(r.maxr, r.minr);
  EXPECT_EQ(r.maxv, r.minv);
  EXPECT_EQ(r.maxe, r.mine);
  EXPECT_GT(r.maxr, eah);  // the first step already moved, the start is never tracked
}

TEST(OrbitRun, NaNSamplesLeaveTheTrackersAlone) {
  // A step so large that k overflows: the first velocity is (-inf, NaN, NaN)
  // and every radius, speed and energy after it is NaN.
  const RunResult r =
      run_orbit({.dt = 1e300, .form = VelocityUpdate::folded, .track_energy = true, .max_start = -1e300});
  EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(r.maxr, -1e300);
  EXPECT_EQ(r.minr, 1e300);
  EXPECT_EQ(r.maxv, -1e300);
  EXPECT_EQ(r.minv, 1e300);
  EXPECT_EQ(r.maxe, -1e300);
  EXPECT_EQ(r.mine, 1e300);
}

// The run starts from the settings' state and mass, not the model's Earth:
// a circular orbit of another radius around twice the Sun's mass stays
// circular only if both reach the step.
TEST(OrbitRun, StartsFromTheSettingsStateAroundTheirMass) {
  constexpr double radius = 1e11;  // m
  const double speed = std::sqrt(((G * 2) * sunmass) / radius);
  RunSettings settings = programs::simulator;
  settings.dt = 100;
  settings.span = 3e6;  // s, about a quarter of its period
  settings.start = {{0, radius, 0}, {-speed, 0, 0}};
  settings.central_mass = 2 * sunmass;
  Steps run;
  const RunResult r = run_orbit(settings, run);
  EXPECT_NEAR(r.maxr / radius, 1, 1e-4);
  EXPECT_NEAR(r.minr / radius, 1, 1e-4);
  // It moves counter-clockwise from +y towards -x.
  EXPECT_LT(run.seen.back().pos.x, -0.5 * radius);
  EXPECT_NEAR(run.seen.back().pos.z, 0, 0);
}

// The start's energy is the run's first energy figure, from the settings'
// masses: the Earth's at aphelion, doubled exactly for twice its mass.
TEST(OrbitRun, StartEnergyFollowsTheSettings) {
  RunSettings settings = programs::simulator;
  EXPECT_EQ(bits(start_energy(settings)), bits(energy(eah, aphelion_speed)));
  settings.orbiting_mass = 2 * earthmass;
  EXPECT_EQ(bits(start_energy(settings)), bits(2 * energy(eah, aphelion_speed)));
  settings.dt = 1000;
  settings.span = 1;
  const RunResult heavy = run_orbit(settings);
  settings.orbiting_mass = earthmass;
  EXPECT_EQ(bits(heavy.maxe), bits(2 * run_orbit(settings).maxe));
}

}  // namespace
}  // namespace helioloop
