// The engine on known problems: the programs' own model (a fixed Sun, the
// Earth from aphelion) to the bits of their fused loop and of the pinned
// exact-power run, and the n-body benchmark problem to its published
// energies.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "dynamics/system_run.hpp"
#include "outer_planets.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;

// Every step's state folded into one number, in step order.
struct StateHash {
  std::uint64_t value = 0xcbf29ce484222325;
  void add(const Vect3d& pos, const Vect3d& vel) {
    for (const double x : {pos.x, pos.y, pos.z, vel.x, vel.y, vel.z}) {
      value = (value ^ bits(x)) * 0x100000001b3;
    }
  }
};

// The programs' trackers, as their loop keeps them after each step.
struct Trackers {
  double maxr, minr, maxv, minv, maxe, mine;
  Trackers(double max_start)
      : maxr{max_start},
        minr{detail::min_start},
        maxv{max_start},
        minv{detail::min_start},
        maxe{max_start},
        mine{detail::min_start} {}
  void add(const Vect3d& pos, const Vect3d& vel) {
    const double mv = vel.mag();
    maxv = detail::track_max(maxv, mv);
    minv = detail::track_min(minv, mv);
    const double mr = pos.mag();
    maxr = detail::track_max(maxr, mr);
    minr = detail::track_min(minr, mr);
    const double e = energy(mr, mv, earthmass, energy_factor);
    maxe = detail::track_max(maxe, e);
    mine = detail::track_min(mine, e);
  }
};

struct EngineRun : SystemObserver {
  StateHash hash;
  Trackers trackers;
  std::int64_t last = 0;
  explicit EngineRun(double max_start) : trackers{max_start} {}
  bool sample(std::int64_t step, double /*time*/, const System& system) override {
    if (step > 0) {
      hash.add(system.bodies[1].pos, system.bodies[1].vel);
      trackers.add(system.bodies[1].pos, system.bodies[1].vel);
    }
    last = step;
    return true;
  }
};

// The pinned exact-power run's extremes of a program, by field name.
std::map<std::string, double> pinned(const std::string& program) {
  std::ifstream in{HELIOLOOP_EXACT_POW_RUN};
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields{line};
    std::string name;
    fields >> name;
    if (name != program) {
      continue;
    }
    std::map<std::string, double> values;
    for (std::string field, value; fields >> field >> value;) {
      values[field] = std::strtod(value.c_str(), nullptr);
    }
    return values;
  }
  return {};
}

class ProgramsModel : public testing::TestWithParam<const Program*> {};

// The simulator's year (folded form) and the energy program's (stepwise),
// semi-implicit at 10 s: every step's state the same bits as their fused
// loop with the correctly rounded power, in any build, and the extremes
// those pinned for the exact-power build.
TEST_P(ProgramsModel, RunsTheProgramsYearToTheirBits) {
  const Program& program = *GetParam();
  const RunSettings& settings = program.settings;
  StateHash loop;
  std::int64_t steps = 0;
  const RunResult result = run_orbit<native_power>(settings, [&](const StepState& s) {
    loop.add(s.pos, s.vel);
    ++steps;
  });
  ASSERT_EQ(steps, std::int64_t{result.iterations} + 1);

  System system{
      {{"sun", G * sunmass, {0, 0, 0}, {0, 0, 0}}, {"earth", G * earthmass, settings.start.pos, settings.start.vel}}};
  EngineRun engine{settings.max_start};
  const RunOutcome out = run(system, {Method::semi_implicit, ForceModel::newtonian, settings.dt, steps},
                             FixedCentre{settings.form, settings.central_mass}, {1, 0}, engine);
  EXPECT_EQ(out.end, RunEnd::finished);
  EXPECT_EQ(engine.last, steps);
  EXPECT_EQ(engine.hash.value, loop.value);
  EXPECT_TRUE(system.bodies[0].pos.zero());

  const std::map<std::string, double> pin = pinned(program.name);
  ASSERT_FALSE(pin.empty()) << program.name;
  const Trackers& t = engine.trackers;
  EXPECT_EQ(bits(t.maxr), bits(pin.at("maxr")));
  EXPECT_EQ(bits(t.minr), bits(pin.at("minr")));
  EXPECT_EQ(bits(t.maxv), bits(pin.at("maxv")));
  EXPECT_EQ(bits(t.minv), bits(pin.at("minv")));
  EXPECT_EQ(bits(t.maxe), bits(pin.at("maxe")));
  EXPECT_EQ(bits(t.mine), bits(pin.at("mine")));
  EXPECT_EQ(bits(t.maxr), bits(result.maxr));
  EXPECT_EQ(bits(t.mine), bits(result.mine));
  // The exact build's programs run this very loop.
  if constexpr (exact_pow_build) {
    const RunResult programs_run = run_orbit(settings);
    EXPECT_EQ(bits(programs_run.maxr), bits(t.maxr));
    EXPECT_EQ(bits(programs_run.minv), bits(t.minv));
    EXPECT_EQ(bits(programs_run.mine), bits(t.mine));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramsModel,
                         testing::Values(&programs::named("helioloop"), &programs::named("helioloop-energy")),
                         [](const testing::TestParamInfo<const Program*>& info) { return info.param->short_name(); });

struct LastState : SystemObserver {
  System last;
  bool sample(std::int64_t /*step*/, double /*time*/, const System& system) override {
    last = system;
    return true;
  }
};

std::string nine_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9f", value);
  return text;
}

// The benchmark problem in SI: its published energies at the start and
// after 1,000 semi-implicit steps of 0.01 year.
TEST(OuterPlanets, ReachTheBenchmarksPublishedEnergies) {
  System system = support::outer_planets::system();
  EXPECT_EQ(nine_decimals(support::outer_planets::problem_energy(system)), "-0.169075164");
  LastState last;
  const RunOutcome out =
      run(system, {Method::semi_implicit, ForceModel::newtonian, support::outer_planets::step, 1000}, {}, last);
  EXPECT_EQ(out.end, RunEnd::finished);
  EXPECT_EQ(out.force_evaluations, 1000);
  EXPECT_EQ(nine_decimals(support::outer_planets::problem_energy(system)), "-0.169087605");
  EXPECT_EQ(nine_decimals(support::outer_planets::problem_energy(last.last)), "-0.169087605");
}

}  // namespace
}  // namespace helioloop
