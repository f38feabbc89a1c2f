#include "dynamics/system_run.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "dynamics/fma_copy.hpp"
#include "dynamics/forces.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/relativistic_force.hpp"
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

// Forced inline down to the run's loop, so that an FMA copy below carries
// the whole of it in its own instructions: flattening alone left some
// methods' loops out of line, their fused multiply-adds calls to the
// library's fma.
template <class Force>
HELIOLOOP_STEP_INLINE RunOutcome run_method(System& system, Force& gravity, const FixedStepRun& settings,
                                            const Sampling& sampling, SystemObserver& observer) {
  return detail::with_method(settings.method, [&](auto method) HELIOLOOP_STEP_LAMBDA {
    return detail::run_fixed<decltype(method)::value>(system, gravity, settings, sampling, observer);
  });
}

template <Power power>
HELIOLOOP_STEP_INLINE RunOutcome run_newtonian(System& system, const FixedStepRun& settings, const Sampling& sampling,
                                               SystemObserver& observer) {
  detail::NewtonianGravity<power> gravity{system, detail::forces(settings.method)};
  return run_method(system, gravity, settings, sampling, observer);
}

template <Power power>
HELIOLOOP_STEP_INLINE RunOutcome run_fixed_centre(System& system, const FixedStepRun& settings,
                                                  const FixedCentre& model, const Sampling& sampling,
                                                  SystemObserver& observer) {
  const int slots = detail::forces(settings.method);
  if (model.form == VelocityUpdate::folded) {
    detail::FixedCentreGravity<VelocityUpdate::folded, power> gravity{system, model.central_mass, slots};
    return run_method(system, gravity, settings, sampling, observer);
  }
  detail::FixedCentreGravity<VelocityUpdate::stepwise, power> gravity{system, model.central_mass, slots};
  return run_method(system, gravity, settings, sampling, observer);
}

#if defined(HELIOLOOP_FMA_COPY)
// The runs compiled once more for processors with FMA. Contraction stays
// off in here too.
[[gnu::target("fma"), gnu::flatten]] RunOutcome run_newtonian_fma(System& system, const FixedStepRun& settings,
                                                                  const Sampling& sampling, SystemObserver& observer) {
  return run_newtonian<Power::exact_fma>(system, settings, sampling, observer);
}
[[gnu::target("fma"), gnu::flatten]] RunOutcome run_fixed_centre_fma(System& system, const FixedStepRun& settings,
                                                                     const FixedCentre& model, const Sampling& sampling,
                                                                     SystemObserver& observer) {
  return run_fixed_centre<Power::exact_fma>(system, settings, model, sampling, observer);
}
#endif

// Each run's loop in a frame of its own, apart from run()'s: inlined there,
// the portable copy's locals (a kilobyte over the methods) stood under the
// FMA copy's frame, and an observer writes its rows on top of both.
[[gnu::noinline]] RunOutcome run_newtonian_portable(System& system, const FixedStepRun& settings,
                                                    const Sampling& sampling, SystemObserver& observer) {
  return run_newtonian<native_power>(system, settings, sampling, observer);
}
[[gnu::noinline]] RunOutcome run_fixed_centre_portable(System& system, const FixedStepRun& settings,
                                                       const FixedCentre& model, const Sampling& sampling,
                                                       SystemObserver& observer) {
  return run_fixed_centre<native_power>(system, settings, model, sampling, observer);
}
[[gnu::noinline]] RunOutcome run_relativistic(System& system, const FixedStepRun& settings, const Sampling& sampling,
                                              SystemObserver& observer) {
  detail::RelativisticForce gravity{system, detail::forces(settings.method)};
  return run_method(system, gravity, settings, sampling, observer);
}

}  // namespace

RunOutcome run(System& system, const FixedStepRun& settings, const Sampling& sampling, SystemObserver& observer) {
  check(system, settings);
  if (settings.force == ForceModel::relativistic) {
    return run_relativistic(system, settings, sampling, observer);
  }
#if defined(HELIOLOOP_FMA_COPY)
  if (detail::has_fma()) {
    return run_newtonian_fma(system, settings, sampling, observer);
  }
#endif
  return run_newtonian_portable(system, settings, sampling, observer);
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
    return run_fixed_centre_fma(system, settings, model, sampling, observer);
  }
#endif
  return run_fixed_centre_portable(system, settings, model, sampling, observer);
}

}  // namespace helioloop
