/*
 * Measures how the simulator's energy error depends on the step size, under semi-implicit and
 * explicit Euler. One path runs a single year unobserved and reduces each result to a relative
 * error; the other runs several years with an observer that gathers yearly extremes, then turns
 * them into rows. Both change only the step and the method.
 */
#include "energy_study.hpp"

#include <cmath>
#include <cstddef>

#include "orbit.hpp"
#include "orbit_run.hpp"
#include "programs.hpp"

namespace helioloop::study {
namespace {

RunSettings with_step(double dt) {
  RunSettings settings = programs::simulator;
  settings.dt = dt;
  return settings;
}

// Each step's deviation from the start's energy into the band of its year.
class YearBands {
 public:
  // years must be at least 1, since operator() writes to year 0 from the first step.
  explicit YearBands(int years) : mins_(static_cast<std::size_t>(years), 1e300), maxs_(mins_.size(), -1e300) {}

  // A step exactly on a boundary counts to the year it ends, and the last year takes any step
  // beyond it, which keeps the index in range.
  void operator()(const StepState& state) {
    while (state.time > year_end_ && year_ + 1 < mins_.size()) {
      ++year_;
      year_end_ = static_cast<double>(year_ + 1) * duration;
    }
    // Dividing by the magnitude keeps the sign for a negative start: from -200 to -199 is +0.5
    // percent, a gain.
    const double deviation = (state.e - start_energy_) * 100 / std::fabs(start_energy_);
    mins_[year_] = std::fmin(mins_[year_], deviation);
    maxs_[year_] = std::fmax(maxs_[year_], deviation);
  }

  double min(std::size_t year) const { return mins_[year]; }
  double max(std::size_t year) const { return maxs_[year]; }

 private:
  double start_energy_ = energy(eah, aphelion_speed);
  std::size_t year_ = 0;
  double year_end_ = duration;
  std::vector<double> mins_, maxs_;
};

}  // namespace

std::array<double, sweep_size> sweep_steps() {
  // Powers of 8640^(1/8) from square roots and products alone, so that every
  // platform gets the same steps; 8640^(8/8) is exact and the last step a day.
  const double q4 = std::sqrt(8640.0);
  const double q2 = std::sqrt(q4);
  const double q1 = std::sqrt(q2);
  // The exponents add up: 10 * (q2 * q1) is 10·8640^(3/8). Each of the last eight steps is about
  // 3.1 times the one before.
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

StepError error_after_year(double dt) {
  const RunSettings settings = with_step(dt);
  const RunResult semi = run_orbit_observed(settings, StudyRun{Method::semi_implicit, duration}, NoObserver{});
  const RunResult expl = run_orbit_observed(settings, StudyRun{Method::explicit_euler, duration}, NoObserver{});
  return {dt, relative_energy_error(semi), relative_energy_error(expl)};
}

std::vector<YearBand> deviation_by_year(double dt, int years) {
  const RunSettings settings = with_step(dt);
  const double span = years * duration;
  YearBands semi{years};
  YearBands expl{years};
  run_orbit_observed(settings, StudyRun{Method::semi_implicit, span}, semi);
  run_orbit_observed(settings, StudyRun{Method::explicit_euler, span}, expl);
  std::vector<YearBand> bands;
  for (std::size_t y = 0; y < static_cast<std::size_t>(years); ++y) {
    bands.push_back({static_cast<int>(y) + 1, semi.min(y), semi.max(y), expl.min(y), expl.max(y)});
  }
  return bands;
}

}  // namespace helioloop::study
