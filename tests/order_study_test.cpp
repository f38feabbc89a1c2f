// The study of orders against what the methods are known to be: each
// error's slope on log–log axes is the method's order, its position errors
// are distances from the exact orbit, and round-off takes over where the
// page says.

#include "commands/order_study.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "commands/parallel_runs.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "kepler/kepler.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using study::Orbit;
using test::bits;

// The whole table once for every test that reads it.
const std::vector<study::OrderRun>& table() {
  static const std::vector<study::OrderRun> runs = study::order_table(std::min(8U, tools::available_cpus()));
  return runs;
}

const study::MeasuredOrder& measured(Orbit orbit, Method method) {
  static const std::vector<study::MeasuredOrder> orders = study::slope_table(table());
  for (const study::MeasuredOrder& order : orders) {
    if (order.orbit == orbit && order.method == method) {
      return order;
    }
  }
  ADD_FAILURE() << "no slopes for the method";
  return orders.front();
}

TEST(OrderSweep, AQuarterDecadeApartFromASecondToTenToTheFifth) {
  const auto steps = study::order_steps();
  EXPECT_EQ(steps.front(), 1);
  EXPECT_EQ(steps.back(), 100000);
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_NEAR(std::log10(steps[i] / steps[i - 1]), 0.25, 0.03) << steps[i - 1] << " to " << steps[i];
  }
  for (const study::FitRange& range : study::fit_ranges) {
    EXPECT_EQ(std::count(steps.begin(), steps.end(), range.from), 1) << range.from;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), range.to), 1) << range.to;
  }
}

// The error's slope is within 0.1 of the method's order: energy, the
// largest distance from the exact orbit, and the distance at the end, which
// for semi-implicit Euler is of second order (see below). On the Earth's
// nearly circular orbit RK4's fourth-order energy error, which grows with
// e, is small; its fifth-order drift leads from 10^4 s, and the slope is
// 4.35: the eccentric orbit shows the fourth order.
TEST(MeasuredOrders, EachErrorsSlopeIsTheMethodsOrder) {
  struct Case {
    Orbit orbit;
    Method method;
    double energy, end, largest;
  };
  const Case cases[] = {
      {Orbit::earth, Method::semi_implicit, 1, 2, 1},
      {Orbit::earth, Method::explicit_euler, 1, 1, 1},
      {Orbit::earth, Method::leapfrog, 2, 2, 2},
      {Orbit::earth, Method::rk4, 4.35, 4, 4},
      {Orbit::earth, Method::yoshida4, 4, 4, 4},
      {Orbit::eccentric, Method::semi_implicit, 1, 2, 1},
      {Orbit::eccentric, Method::explicit_euler, 1, 1, 1},
      {Orbit::eccentric, Method::leapfrog, 2, 2, 2},
      {Orbit::eccentric, Method::rk4, 4, 4, 4},
      {Orbit::eccentric, Method::yoshida4, 4, 4, 4},
  };
  for (const Case& c : cases) {
    const study::MeasuredOrder& m = measured(c.orbit, c.method);
    SCOPED_TRACE(study::orbit_names[static_cast<int>(c.orbit)]);
    SCOPED_TRACE(static_cast<int>(c.method));
    EXPECT_NEAR(m.energy_slope, c.energy, 0.1);
    EXPECT_NEAR(m.end_position_slope, c.end, 0.1);
    EXPECT_NEAR(m.largest_position_slope, c.largest, 0.1);
  }
}

// Semi-implicit Euler's position swings ahead of and behind the exact orbit
// by a first-order amount that vanishes after whole orbits, leaving the
// second-order drift of its phase. The model's orbit takes 236 s less than
// the year, so at the end a sliver of the swing is left: below 10 s it
// outweighs the drift.
TEST(MeasuredOrders, SemiImplicitEndsAWholeOrbitNearerThanItsLargestError) {
  for (const double dt : {10.0, 1000.0, 100000.0}) {
    const study::OrderRun run = study::order_run(Orbit::earth, Method::semi_implicit, dt);
    EXPECT_LT(run.end_position_error, 0.05 * run.largest_position_error) << dt;
  }
  const double period = KeplerOrbit::from_start(G * sunmass, earth_at_aphelion).value().period();
  EXPECT_NEAR(duration - period, 236, 1);
}

// Round-off stops each error's fall: at some 3000 s for the fourth-order
// methods, tens of seconds for the leapfrog; the first-order methods' errors
// fall all the way to 1 s.
TEST(MeasuredOrders, RoundOffTakesOverWhereThePageSays) {
  struct Case {
    Orbit orbit;
    Method method;
    double from, to;
  };
  const Case cases[] = {
      {Orbit::earth, Method::semi_implicit, 1, 1},      {Orbit::earth, Method::explicit_euler, 1, 1},
      {Orbit::earth, Method::leapfrog, 5.6, 56},        {Orbit::earth, Method::rk4, 1000, 5600},
      {Orbit::earth, Method::yoshida4, 1000, 5600},     {Orbit::eccentric, Method::rk4, 1000, 5600},
      {Orbit::eccentric, Method::yoshida4, 1000, 5600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    const double step = measured(c.orbit, c.method).roundoff_step;
    EXPECT_GE(step, c.from);
    EXPECT_LE(step, c.to);
  }
  // Below it the error grows back as the steps multiply: by a factor of ten
  // and more at 1 s.
  for (const Method method : {Method::rk4, Method::yoshida4}) {
    const double least = measured(Orbit::earth, method).roundoff_step;
    double at_least = 0, at_one = 0;
    for (const study::OrderRun& run : table()) {
      if (run.orbit == Orbit::earth && run.method == method) {
        at_least = run.dt == least ? run.energy_error : at_least;
        at_one = run.dt == 1 ? run.energy_error : at_one;
      }
    }
    EXPECT_GT(at_one, 10 * at_least);
  }
}

// The position error is the distance from the exact orbit at the step's own
// time, the step count times the step: the study's end error is the one
// recomputed here from the run's last state, to the bit, at a step whose
// sums round. At 1.8 s the run's clock is 9 ms late after a year: the
// leapfrog's end error stays below a metre, where the clock's time would put
// it 260 m off.
TEST(OrderRun, EndErrorIsTheDistanceFromTheExactOrbitAtTheLastStep) {
  const double dt = 3600.1;
  const study::OrderRun run = study::order_run(Orbit::earth, Method::rk4, dt);
  EXPECT_LT(run.end_position_error, 1);
  EXPECT_LE(run.end_position_error, run.largest_position_error);

  const RunSettings settings = study::year_of(Orbit::earth, Method::rk4, dt);
  StepState last{};
  double steps = 0;
  run_orbit(settings, [&](const StepState& s) {
    last = s;
    ++steps;
  });
  ASSERT_NE(bits(last.time), bits(steps * dt));
  const State exact = KeplerOrbit::from_start(G * sunmass, settings.start).value().at(steps * dt);
  const Vect3d d{last.pos.x - exact.pos.x, last.pos.y - exact.pos.y, last.pos.z - exact.pos.z};
  EXPECT_EQ(bits(run.end_position_error), bits(d.mag()));

  EXPECT_LT(study::order_run(Orbit::earth, Method::leapfrog, 1.8).end_position_error, 1);
}

TEST(OrderRun, TheEarthsYearIsTheSimulatorsAndTheEccentricOneHasTheSamePeriod) {
  const study::OrderRun run = study::order_run(Orbit::earth, Method::semi_implicit, 10);
  EXPECT_EQ(bits(run.energy_error), bits(relative_energy_error(run_orbit(programs::simulator))));
  const auto earth = KeplerOrbit::from_start(G * sunmass, earth_at_aphelion).value();
  const RunSettings eccentric = study::year_of(Orbit::eccentric, Method::leapfrog, 10);
  const auto other = KeplerOrbit::from_start(G * sunmass, eccentric.start).value();
  EXPECT_NEAR(other.period() / earth.period(), 1, 1e-12);
  EXPECT_EQ(eccentric.method, Method::leapfrog);
  EXPECT_EQ(eccentric.span, duration);
}

}  // namespace
}  // namespace helioloop

namespace helioloop {
namespace {

// Over a century a symplectic method's energy stays in its first year's
// band while its distance from the exact orbit grows with the years, its
// phase falling behind at a steady rate; RK4's energy drifts, a little
// every year, and its distance grows faster than the years.
TEST(Growth, SymplecticEnergyBoundedPhaseErrorLinearRk4Drifts) {
  const std::vector<study::GrowthRow> rows = study::growth_table(std::min(8U, tools::available_cpus()));
  ASSERT_EQ(rows.size(), std::size(method_names) * study::growth_years);
  const auto row = [&](Method method, int year) {
    for (const study::GrowthRow& r : rows) {
      if (r.method == method && r.year == year) {
        return r;
      }
    }
    ADD_FAILURE() << "no row for year " << year;
    return rows.front();
  };
  for (const Method method : {Method::semi_implicit, Method::leapfrog, Method::yoshida4}) {
    SCOPED_TRACE(static_cast<int>(method));
    const study::GrowthRow first = row(method, 1);
    for (const int year : {2, 10, 50, 100}) {
      const study::GrowthRow later = row(method, year);
      EXPECT_NEAR(later.energy_deviation / first.energy_deviation, 1, 0.02) << year;
      EXPECT_NEAR(later.position_error / (year * first.position_error), 1, 0.01) << year;
    }
  }
  const study::GrowthRow first = row(Method::rk4, 1);
  const study::GrowthRow last = row(Method::rk4, 100);
  EXPECT_NEAR(last.energy_deviation / (100 * first.energy_deviation), 1, 0.1);
  EXPECT_GT(last.position_error, 200 * first.position_error);
  EXPECT_GT(row(Method::explicit_euler, 10).energy_deviation, 5 * row(Method::explicit_euler, 1).energy_deviation);
}

}  // namespace
}  // namespace helioloop
