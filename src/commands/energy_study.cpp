/*
 * Measures how far the run's energy strays for two integration methods, by step size over one year
 * and by year over a long run. run_of() derives every run from the simulator's settings. One-year
 * runs are reduced to a single percentage by year_error(), while long runs pass each step to a
 * YearBands, and joined() sets the two methods' bands side by side. The table functions spread the
 * same runs over threads, each run writing only its own slot, and put the rows together
 * afterwards.
 */
#include "commands/energy_study.hpp"

#include <cmath>
#include <cstddef>

#include "commands/parallel_runs.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "reports/programs.hpp"

namespace helioloop::study {
namespace {

RunSettings run_of(double dt, Method method, double span) {
  RunSettings settings = programs::simulator;
  settings.dt = dt;
  settings.method = method;
  settings.span = span;
  return settings;
}

// Each step's deviation from the start's energy into the band of its year.
class YearBands {
 public:
  // The bands start inverted, so the first deviation replaces both ends; a year that no step falls
  // in keeps 1e300 and -1e300.
  YearBands(int years, double start_energy)
      : start_energy_{start_energy}, mins_(static_cast<std::size_t>(years), 1e300), maxs_(mins_.size(), -1e300) {}

  void operator()(const StepState& state) {
    // Needs steps in order of time, as year_ only moves forward. A step ending exactly on
    // year_end_ stays in the year it closes, a step longer than a year passes over several, and
    // the last year takes whatever comes after it.
    while (state.time > year_end_ && year_ + 1 < mins_.size()) {
      ++year_;
      year_end_ = static_cast<double>(year_ + 1) * duration;
    }
    const double deviation = (state.e - start_energy_) * 100 / std::fabs(start_energy_);
    // fmin and fmax pass over a NaN, so a deviation that is one leaves the band as it was.
    mins_[year_] = std::fmin(mins_[year_], deviation);
    maxs_[year_] = std::fmax(maxs_[year_], deviation);
  }

  int years() const { return static_cast<int>(mins_.size()); }
  double min(std::size_t year) const { return mins_[year]; }
  double max(std::size_t year) const { return maxs_[year]; }

 private:
  double start_energy_;
  std::size_t year_ = 0;
  double year_end_ = duration;
  // mins_ must stay declared before maxs_: the constructor sizes the second from the first.
  std::vector<double> mins_, maxs_;
};

}  // namespace

std::array<double, sweep_size> sweep_steps() {
  // Powers of 8640^(1/8) from square roots and products alone, so that every
  // platform gets the same steps; 8640^(8/8) is exact and the last step a day.
  const double q4 = std::sqrt(8640.0);
  // Each name gives the power in eighths: q4 is 8640^(4/8), q2 and q1 its further roots, so q4 *
  // q2 is 8640^(6/8).
  const double q2 = std::sqrt(q4);
  const double q1 = std::sqrt(q2);
  return {1,
          std::sqrt(10.0),
          10,
          10 * q1,
          10 * q2,
          10 * (q2 * q1),
          10 * q4,
          10 * (q4 * q1),
          10 * (q4 * q2),
          10 * ((q4 * q2) * q1),
          86400};
}

namespace {

double year_error(double dt, Method method) { return relative_energy_error(run_orbit(run_of(dt, method, duration))); }

YearBands run_years(double dt, Method method, int years) {
  const RunSettings settings = run_of(dt, method, years * duration);
  YearBands bands{years, start_energy(settings)};
  run_orbit(settings, bands);
  return bands;
}

// Both must cover the same number of years, as semi's count bounds the reads from expl.
std::vector<YearBand> joined(const YearBands& semi, const YearBands& expl) {
  std::vector<YearBand> bands;
  for (std::size_t y = 0; y < static_cast<std::size_t>(semi.years()); ++y) {
    bands.push_back({static_cast<int>(y) + 1, semi.min(y), semi.max(y), expl.min(y), expl.max(y)});
  }
  return bands;
}

// The order matters: the tables below take index 0 as semi-implicit and index 1 as explicit Euler.
constexpr Method methods[] = {Method::semi_implicit, Method::explicit_euler};

}  // namespace

StepError error_after_year(double dt) {
  return {dt, year_error(dt, Method::semi_implicit), year_error(dt, Method::explicit_euler)};
}

std::vector<YearBand> deviation_by_year(double dt, int years) {
  return joined(run_years(dt, Method::semi_implicit, years), run_years(dt, Method::explicit_euler, years));
}

std::vector<StepError> step_table(unsigned jobs) {
  const std::array<double, sweep_size> steps = sweep_steps();
  // Run i is step i / 2 with method i % 2; a run costs its number of steps.
  std::vector<double> costs;
  for (const double dt : steps) {
    for ([[maybe_unused]] const Method method : methods) {
      costs.push_back(duration / dt);
    }
  }
  std::vector<double> errors(costs.size());
  // Each run writes its own element of a vector sized beforehand, so the threads share none and
  // the order they finish in does not show. Run 7 is steps[3] with explicit Euler, read back below
  // as errors[2 * 3 + 1].
  tools::run_longest_first(costs, jobs, [&](std::size_t i) { errors[i] = year_error(steps[i / 2], methods[i % 2]); });
  std::vector<StepError> rows;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    rows.push_back({steps[s], errors[2 * s], errors[2 * s + 1]});
  }
  return rows;
}

std::vector<YearBand> year_table(unsigned jobs) {
  // Placeholders, as YearBands has no default constructor; their start energy of 0 would be
  // divided by, but each is replaced whole before it is read.
  std::vector<YearBands> bands(2, YearBands{century, 0});
  // Equal costs, since both methods take the same step over the same span.
  tools::run_longest_first({1, 1}, jobs,
                           [&](std::size_t i) { bands[i] = run_years(century_step, methods[i], century); });
  return joined(bands[0], bands[1]);
}

}  // namespace helioloop::study
