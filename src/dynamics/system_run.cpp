#include "dynamics/system_run.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "dynamics/fma_copy.hpp"
#include "dynamics/system_run_models.hpp"

namespace helioloop {

void check_fixed_steps(const System& system, double step, std::int64_t steps) {
  if (const auto f = fault(system)) {
    throw std::invalid_argument(describe(*f, system));
  }
  if (!(std::isfinite(step) && step > 0)) {
    throw std::invalid_argument("the step is not a positive finite number of seconds");
  }
  if (steps < 0) {
    throw std::invalid_argument("the step count is negative");
  }
}

namespace {

void check(const System& system, const FixedStepRun& settings) {
  check_fixed_steps(system, settings.step, settings.steps);
}

}  // namespace

// Each run's loop is in a frame of its own, apart from run()'s (its source
// is another): inlined here, the portable copy's locals (a kilobyte over the
// methods) stood under the FMA copy's frame, and an observer writes its rows
// on top of both.
RunOutcome run(System& system, const FixedStepRun& settings, const Sampling& sampling, SystemObserver& observer) {
  check(system, settings);
  if (settings.force == ForceModel::relativistic) {
    return detail::run_relativistic(system, settings, sampling, observer);
  }
#if defined(HELIOLOOP_FMA_COPY)
  if (detail::has_fma()) {
    return detail::run_newtonian_fma(system, settings, sampling, observer);
  }
#endif
  return detail::run_newtonian_portable(system, settings, sampling, observer);
}

RunOutcome run(System& system, const FixedStepRun& settings, const FixedCentre& model, const Sampling& sampling,
               SystemObserver& observer) {
  check(system, settings);
  const Body& centre = system.bodies[0];
  if (!centre.pos.zero() || !centre.vel.zero()) {
    throw std::invalid_argument("the fixed centre '" + centre.name + "' is not at rest at the origin");
  }
#if defined(HELIOLOOP_FMA_COPY)
  if (detail::has_fma()) {
    return detail::run_fixed_centre_fma(system, settings, model, sampling, observer);
  }
#endif
  return detail::run_fixed_centre_portable(system, settings, model, sampling, observer);
}

}  // namespace helioloop
