#include "dynamics/system_run.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "dynamics/forces.hpp"
#include "dynamics/system_step.hpp"

namespace helioloop {

namespace {

void check(const System& system, const FixedStepRun& settings) {
  if (const auto f = fault(system)) {
    throw std::invalid_argument(describe(*f, system));
  }
  if (!(std::isfinite(settings.step) && settings.step > 0)) {
    throw std::invalid_argument("the step is not a positive finite number of seconds");
  }
  if (settings.steps < 0) {
    throw std::invalid_argument("the step count is negative");
  }
}

template <class Force>
RunOutcome run_method(System& system, Force& gravity, const FixedStepRun& settings, const Sampling& sampling,
                      SystemObserver& observer) {
  switch (settings.method) {
    case Method::explicit_euler:
      return detail::run_fixed<Method::explicit_euler>(system, gravity, settings, sampling, observer);
    case Method::leapfrog:
      return detail::run_fixed<Method::leapfrog>(system, gravity, settings, sampling, observer);
    case Method::rk4:
      return detail::run_fixed<Method::rk4>(system, gravity, settings, sampling, observer);
    case Method::yoshida4:
      return detail::run_fixed<Method::yoshida4>(system, gravity, settings, sampling, observer);
    case Method::semi_implicit:
      break;
  }
  return detail::run_fixed<Method::semi_implicit>(system, gravity, settings, sampling, observer);
}

template <VelocityUpdate form>
RunOutcome run_fixed_centre(System& system, const FixedStepRun& settings, const FixedCentre& model,
                            const Sampling& sampling, SystemObserver& observer) {
  detail::FixedCentreGravity<form, native_power> gravity{system, model.central_mass, detail::forces(settings.method)};
  return run_method(system, gravity, settings, sampling, observer);
}

}  // namespace

RunOutcome run(System& system, const FixedStepRun& settings, const Sampling& sampling, SystemObserver& observer) {
  check(system, settings);
  detail::NewtonianGravity<native_power> gravity{system, detail::forces(settings.method)};
  return run_method(system, gravity, settings, sampling, observer);
}

RunOutcome run(System& system, const FixedStepRun& settings, const FixedCentre& model, const Sampling& sampling,
               SystemObserver& observer) {
  check(system, settings);
  const Body& centre = system.bodies[0];
  if (!centre.pos.zero() || !centre.vel.zero()) {
    throw std::invalid_argument("the fixed centre '" + centre.name + "' is not at rest at the origin");
  }
  if (model.form == VelocityUpdate::folded) {
    return run_fixed_centre<VelocityUpdate::folded>(system, settings, model, sampling, observer);
  }
  return run_fixed_centre<VelocityUpdate::stepwise>(system, settings, model, sampling, observer);
}

}  // namespace helioloop
