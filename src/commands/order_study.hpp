#pragma once

// Each integrator's measured order: a year run by every method at many
// steps, its energy error and its position error against the exact Kepler
// orbit, and the slope of each against the step on log–log axes.

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

#include "dynamics/methods.hpp"
#include "dynamics/orbit.hpp"

namespace helioloop::study {

// 1, 1.8, 3.2 and 5.6 times each power of ten from 1 s to 10^5 s, a quarter
// decade apart in the log: decimal figures every platform reads alike.
inline constexpr int order_sweep_size = 21;
std::array<double, order_sweep_size> order_steps();

// The orbits: the programs' Earth (e = 0.0167), and one with the Earth's
// semi-major axis, and so its period, but e = 0.3. On the nearly circular
// orbit RK4's fourth-order energy error, which grows with e, is small, and
// its fifth-order drift takes over before round-off lets go; on the
// eccentric one the fourth order leads over a decade of steps.
enum class Orbit { earth, eccentric };
inline constexpr Orbit orbits[] = {Orbit::earth, Orbit::eccentric};
inline constexpr const char* orbit_names[] = {"earth", "eccentric"};
static_assert(std::size(orbits) == std::size(orbit_names));
inline constexpr double eccentric_e = 0.3;
RunSettings year_of(Orbit orbit, Method method, double dt);

// The CSV headers, their column names in the order of the fields of
// OrderRun and MeasuredOrder.
inline constexpr std::string_view order_columns =
    "orbit,method,step_s,energy_error_percent,end_position_error_m,largest_position_error_m";
inline constexpr std::string_view slope_columns =
    "orbit,method,order,fit_from_s,fit_to_s,energy_slope,end_position_slope,largest_position_slope,roundoff_step_s";

// One year of the simulator's settings on the orbit with another method
// and step. The
// energy error is the report's |maxe − mine|·100/|maxe|; the position errors
// are the distance from the exact orbit's position at the same time, after
// the run's last step and the largest of those at about a thousand steps
// spread evenly over the run, the last among them. The exact orbit is taken
// at the step count times the step: the run's clock, a sum of steps, drifts
// from it by rounding (at 1.8 s by 9 ms, 260 m, in a year).
struct OrderRun {
  Orbit orbit;
  Method method;
  double dt;                      // s
  double energy_error;            // %
  double end_position_error;      // m
  double largest_position_error;  // m
};
OrderRun order_run(Orbit orbit, Method method, double dt);

// The steps over which a method's slopes are fitted: from where round-off
// stops mattering up to where the step's error stops being the leading
// term. The round-off step is the one of the sweep whose energy error is
// the least: below it, a smaller step only adds rounding errors. A switch
// over every method, so that a new one cannot compile without its steps.
struct FitSteps {
  double from, to;  // s, both steps of the sweep
};
constexpr FitSteps fit_steps(Method method) {
  switch (method) {
    case Method::semi_implicit:
      return {10, 100000};
    case Method::explicit_euler:
      return {10, 10000};
    case Method::leapfrog:
      return {100, 100000};
    case Method::rk4:
    case Method::yoshida4:
      break;
  }
  return {10000, 100000};
}

// Each orbit and method with its order (its scheme's) and fitted steps:
// every orbit by every method, orbit by orbit.
struct FitRange {
  Orbit orbit;
  Method method;
  int order;
  double from, to;  // s, both steps of the sweep
};
inline constexpr auto fit_ranges = [] {
  std::array<FitRange, std::size(orbit_names) * std::size(method_names)> ranges{};
  std::size_t i = 0;
  for (const Orbit orbit : orbits) {
    for (const MethodName& m : method_names) {
      const FitSteps steps = fit_steps(m.method);
      ranges[i++] = {orbit, m.method, m.order, steps.from, steps.to};
    }
  }
  return ranges;
}();

struct MeasuredOrder {
  Orbit orbit;
  Method method;
  int order;
  double from, to;  // s
  double energy_slope;
  double end_position_slope;
  double largest_position_slope;
  double roundoff_step;  // s
};

// The least-squares slope of log(error) against log(step) through the runs
// of the range's orbit, method and steps, for each error.
MeasuredOrder measured_order(const std::vector<OrderRun>& runs, const FitRange& range);

// Every orbit and method at every step, in the order of fit_ranges and
// then of the steps, spread over at most jobs threads: the same values for every jobs.
std::vector<OrderRun> order_table(unsigned jobs);
std::vector<MeasuredOrder> slope_table(const std::vector<OrderRun>& runs);

// A century of the Earth's orbit by every method at a quarter-day step,
// where every error but the rounding shows: year by year, the energy's
// largest deviation from the start's within the year, |E − E₀|·100/|E₀| in
// percent, and the distance from the exact orbit at the year's end (its
// first step past a whole number of years). A symplectic method keeps the
// first in a band while the second grows in proportion to the years; RK4's
// energy drifts.
inline constexpr double growth_step = 21600;  // s
inline constexpr int growth_years = 100;
inline constexpr std::string_view growth_columns = "method,year,energy_deviation_percent,position_error_m";
struct GrowthRow {
  Method method;
  int year;                 // 1 for the first
  double energy_deviation;  // %
  double position_error;    // m
};
std::vector<GrowthRow> growth_of(Method method, double dt, int years);
std::vector<GrowthRow> growth_table(unsigned jobs);

}  // namespace helioloop::study
