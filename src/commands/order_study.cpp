/*
 * Runs the integrators against the exact Kepler orbit and makes two tables of their errors: slopes
 * of error against step, and growth year by year. order_table lists a run for each fit range and
 * step, estimates its cost and has the thread pool fill the rows in place; slope_table then fits
 * those rows through measured_order. growth_table works the same way with one long run per method.
 * Both kinds of run pass through against_exact, where YearErrors watches the run step by step and
 * carries its step count and current year from call to call.
 */
#include "commands/order_study.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "commands/parallel_runs.hpp"
#include "dynamics/integrators.hpp"
#include "dynamics/orbit_run.hpp"
#include "dynamics/starts.hpp"
#include "kepler/kepler.hpp"
#include "reports/programs.hpp"

namespace helioloop::study {
namespace {

// Enough samples that the largest error between two of them differs from
// theirs by a part in a thousand: the error varies over the orbit.
constexpr std::int64_t samples = 1024;

double distance(const Vect3d& a, const Vect3d& b) { return (a - b).mag(); }

// Year by year: the energy's largest deviation from the start's, the
// largest distance from the exact orbit every stride steps and the distance
// after the year's last step, its first past the year's end by the run's
// clock, as the run itself ends. One observer for both kinds of run, so that
// the loop is compiled once more, not twice.
class YearErrors {
 public:
  YearErrors(const KeplerOrbit& exact, const RunSettings& settings, int years, std::int64_t stride)
      : exact_{exact}, dt_{settings.dt}, start_energy_{start_energy(settings)}, stride_{stride} {
    for (int year = 1; year <= years; ++year) {
      // Rows start at zero errors, so a year that the run never finishes keeps a position error of
      // 0.
      rows_.push_back({settings.method, year, 0, 0});
    }
    largest_.resize(rows_.size());
  }

  void operator()(const StepState& state) {
    ++steps_;
    // Steps after the last year asked for are counted but change no row.
    if (year_ >= rows_.size()) {
      return;
    }
    GrowthRow& row = rows_[year_];
    row.energy_deviation =
        std::fmax(row.energy_deviation, std::fabs(state.e - start_energy_) * 100 / std::fabs(start_energy_));
    const bool last = state.time > static_cast<double>(row.year) * duration;
    // The exact position is worked out only at a sampled step or the year's last one; the energy
    // above is looked at on each step.
    if (steps_ % stride_ != 0 && !last) {
      return;
    }
    const double error = distance(state.pos, exact_.at(static_cast<double>(steps_) * dt_).pos);
    largest_[year_] = std::fmax(largest_[year_], error);
    // The step that crosses the year's end still belongs to the old year, so year_ moves on only
    // after both of its figures are stored.
    if (last) {
      row.position_error = error;
      ++year_;
    }
  }

  const std::vector<GrowthRow>& rows() const { return rows_; }
  double largest(std::size_t year) const { return largest_[year]; }

 private:
  KeplerOrbit exact_;
  double dt_;
  double start_energy_;
  std::int64_t stride_;
  // Counted over the whole run and not reset at a new year, since the exact orbit's time is this
  // count times dt_.
  std::int64_t steps_ = 0;
  std::size_t year_ = 0;
  std::vector<GrowthRow> rows_;
  std::vector<double> largest_;
};

// About `samples` a year.
std::int64_t stride(double dt) {
  const auto steps = static_cast<std::int64_t>(duration / dt);
  // Division rounds down, so a year of more than 1024 steps gets at least 1024 samples: 10000
  // steps give a stride of 9 and 1111 samples. A shorter year is sampled at each step.
  return steps > samples ? steps / samples : 1;
}

// The one call of the loop with YearErrors: its copies take the binary's
// room.
YearErrors against_exact(const RunSettings& settings, int years, RunResult& result) {
  // Built from the same GM and start as the run, so that the distance between the two is the
  // integrator's error.
  const KeplerOrbit exact = KeplerOrbit::from_start(G * settings.central_mass, settings.start).value();
  YearErrors errors{exact, settings, years, stride(settings.dt)};
  result = run_orbit(settings, errors);
  return errors;
}

// Serves only to rank runs against each other, so its unit does not matter.
double cost(Method method, double dt) { return detail::forces(method) * (duration / dt); }

// Errors of 1 and 100 at steps 10 and 100 give a slope of 2. The values must be above 0 for the
// logarithm, and two different steps are needed: with no points the quotient is 0/0, a NaN.
double slope(const std::vector<double>& xs, const std::vector<double>& ys) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double x = std::log(xs[i]), y = std::log(ys[i]);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const auto n = static_cast<double>(xs.size());
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace

// Ascending, and exactly order_sweep_size values: one too few would leave a step of 0 at the end.
std::array<double, order_sweep_size> order_steps() {
  return {1,   1.8,  3.2,  5.6,  10,   18,    32,    56,    100,   180,   320,
          560, 1000, 1800, 3200, 5600, 10000, 18000, 32000, 56000, 100000};
}

RunSettings year_of(Orbit orbit, Method method, double dt) {
  RunSettings settings = programs::simulator;
  settings.dt = dt;
  settings.method = method;
  if (orbit == Orbit::eccentric) {
    settings.start = start_from_axis(G, sunmass, (eah + eph) / 2, eccentric_e).value();
  }
  return settings;
}

OrderRun order_run(Orbit orbit, Method method, double dt) {
  const RunSettings settings = year_of(orbit, method, dt);
  RunResult result{};
  const YearErrors errors = against_exact(settings, 1, result);
  return {orbit, method, dt, relative_energy_error(result), errors.rows().front().position_error, errors.largest(0)};
}

MeasuredOrder measured_order(const std::vector<OrderRun>& runs, const FitRange& range) {
  std::vector<double> steps, energy, end, largest;
  const OrderRun* least = nullptr;
  for (const OrderRun& run : runs) {
    if (run.orbit != range.orbit || run.method != range.method) {
      continue;
    }
    // Searched over all the steps, not just the fitted ones, as the least error may lie outside
    // them; on a tie the earlier run stays.
    if (least == nullptr || run.energy_error < least->energy_error) {
      least = &run;
    }
    // Both ends count. The bounds are the same literals as in order_steps, so comparing doubles
    // for equality holds here.
    if (run.dt >= range.from && run.dt <= range.to) {
      steps.push_back(run.dt);
      energy.push_back(run.energy_error);
      end.push_back(run.end_position_error);
      largest.push_back(run.largest_position_error);
    }
  }
  return {range.orbit,
          range.method,
          range.order,
          range.from,
          range.to,
          slope(steps, energy),
          slope(steps, end),
          slope(steps, largest),
          least == nullptr ? NAN : least->dt};
}

std::vector<OrderRun> order_table(unsigned jobs) {
  const std::array<double, order_sweep_size> steps = order_steps();
  std::vector<OrderRun> runs;
  std::vector<double> costs;
  for (const FitRange& range : fit_ranges) {
    for (const double dt : steps) {
      runs.push_back({range.orbit, range.method, dt, 0, 0, 0});
      costs.push_back(cost(range.method, dt));
    }
  }
  // The vector has its full size before any thread starts, so no element moves while runs[i] is
  // replaced, and the rows keep their order whichever run ends first.
  tools::run_longest_first(costs, jobs,
                           [&](std::size_t i) { runs[i] = order_run(runs[i].orbit, runs[i].method, runs[i].dt); });
  return runs;
}

std::vector<MeasuredOrder> slope_table(const std::vector<OrderRun>& runs) {
  std::vector<MeasuredOrder> orders;
  orders.reserve(fit_ranges.size());
  for (const FitRange& range : fit_ranges) {
    orders.push_back(measured_order(runs, range));
  }
  return orders;
}

std::vector<GrowthRow> growth_of(Method method, double dt, int years) {
  RunSettings settings = year_of(Orbit::earth, method, dt);
  // The span has to cover as many years as YearErrors has rows.
  settings.span = years * duration;
  RunResult result{};
  return against_exact(settings, years, result).rows();
}

std::vector<GrowthRow> growth_table(unsigned jobs) {
  std::vector<std::vector<GrowthRow>> runs(std::size(method_names));
  std::vector<double> costs;
  for (const MethodName& named : method_names) {
    // The cost of one year is enough, as all the methods run the same number of years.
    costs.push_back(cost(named.method, growth_step));
  }
  tools::run_longest_first(
      costs, jobs, [&](std::size_t i) { runs[i] = growth_of(method_names[i].method, growth_step, growth_years); });
  std::vector<GrowthRow> rows;
  // Joined in the order of method_names, not in the order in which the runs ended.
  for (const std::vector<GrowthRow>& run : runs) {
    rows.insert(rows.end(), run.begin(), run.end());
  }
  return rows;
}

}  // namespace helioloop::study
