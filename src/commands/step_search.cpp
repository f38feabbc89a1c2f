/*
 * Measures steps by making whole runs: a lambda turns a step into the energy error of a run at
 * that step, and the search holds a pair of steps, one that met the target and one that missed.
 * Doubling or halving finds the pair, and geometric means close it.
 */
#include "commands/step_search.hpp"

#include <cmath>

#include "commands/run_steps.hpp"

namespace helioloop::study {

StepSearch largest_step(RunSettings settings, double target_percent) {
  settings.track_energy = true;
  // The trackers take the first step's figures, whatever the energy.
  settings.max_start = NAN;
  StepSearch search;
  // The energy error of a step, or none where the counter cannot count its
  // steps.
  const auto error_of = [&](double dt) -> std::optional<double> {
    if (!tools::run_steps(dt, settings.span)) {
      return std::nullopt;
    }
    settings.dt = dt;
    // Counts runs made, not steps asked about: one refused by run_steps costs nothing.
    ++search.runs;
    return relative_energy_error(run_orbit(settings));
  };
  const auto meets = [&](const std::optional<double>& e) { return e && std::isfinite(*e) && *e <= target_percent; };

  double dt = settings.span / 1024;
  std::optional<double> error = error_of(dt);
  double good = 0;
  double good_error = 0;
  double bad = 0;
  if (meets(error)) {
    good = dt;
    good_error = *error;
    while (bad == 0) {
      if (good >= settings.span) {
        search.step = good;
        search.energy_error = good_error;
        return search;
      }
      const double next = good * 2;
      if (const auto e = error_of(next); meets(e)) {
        good = next;
        good_error = *e;
      } else {
        bad = next;
      }
    }
  } else {
    bad = dt;
    for (;;) {
      // Each halving doubles the step count, so from 1024 the 2^31 limit ends this after about 21
      // halvings.
      const double next = bad / 2;
      const auto e = error_of(next);
      if (!e) {
        return search;  // too many steps before the target was met
      }
      if (meets(e)) {
        good = next;
        good_error = *e;
        break;
      }
      bad = next;
    }
  }
  // The ratio starts at 2 and each pass takes its square root: ten passes give 2^(1/1024), about
  // 1.0007.
  while (bad / good > 1.001) {
    const double middle = std::sqrt(good * bad);
    if (const auto e = error_of(middle); meets(e)) {
      good = middle;
      good_error = *e;
    } else {
      bad = middle;
    }
  }
  search.step = good;
  search.energy_error = good_error;
  return search;
}

}  // namespace helioloop::study
