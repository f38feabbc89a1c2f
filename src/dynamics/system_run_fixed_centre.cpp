/*
 * Runs a system under a fixed central mass, turning two run-time choices, the method and the form
 * of the velocity update, into template arguments before the first step. Each entry point passes
 * the method to with_method, whose lambda picks the form and calls the function instantiated for
 * that pair; that one builds the force and hands it to run_fixed, which holds the loop and updates
 * the system in place. The portable and FMA paths differ only in their power and compile target.
 */
#include "dynamics/forces.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/system_run_models.hpp"
#include "dynamics/system_step.hpp"

namespace helioloop::detail {

namespace {

template <VelocityUpdate form, Method method, Power power>
HELIOLOOP_STEP_INLINE RunOutcome run_fixed_centre(System& system, const FixedStepRun& settings,
                                                  const FixedCentre& model, const Sampling& sampling,
                                                  SystemObserver& observer) {
  // The last argument gives the force a hint row for each evaluation of a step: rk4 calls it with
  // indices 0 to 3 and so needs four. The force has to outlive the loop, since run_fixed works on
  // it by reference.
  FixedCentreGravity<form, power> gravity{system, model.central_mass, forces(method)};
  return run_fixed<method>(system, gravity, settings, sampling, observer);
}

// A function for each form and method, as for the Newtonian runs: one of
// them all took minutes to compile under the sanitizers.
template <VelocityUpdate form, Method method>
[[gnu::noinline]] RunOutcome run_fixed_centre_portable_of(System& system, const FixedStepRun& settings,
                                                          const FixedCentre& model, const Sampling& sampling,
                                                          SystemObserver& observer) {
  return run_fixed_centre<form, method, native_power>(system, settings, model, sampling, observer);
}

#if defined(HELIOLOOP_FMA_COPY)
// Contraction stays off in here too.
template <VelocityUpdate form, Method method>
[[gnu::noinline, gnu::target("fma"), gnu::flatten]] RunOutcome run_fixed_centre_fma_of(System& system,
                                                                                       const FixedStepRun& settings,
                                                                                       const FixedCentre& model,
                                                                                       const Sampling& sampling,
                                                                                       SystemObserver& observer) {
  return run_fixed_centre<form, method, Power::exact_fma>(system, settings, model, sampling, observer);
}
#endif

}  // namespace

RunOutcome run_fixed_centre_portable(System& system, const FixedStepRun& settings, const FixedCentre& model,
                                     const Sampling& sampling, SystemObserver& observer) {
  return with_method(settings.method, [&](auto method) HELIOLOOP_STEP_LAMBDA {
    // The argument's type carries the method, which lets it serve as a template argument below.
    constexpr Method m = decltype(method)::value;
    // Any form but folded runs as stepwise. The choice falls here, outside the loop, so no step
    // tests it.
    if (model.form == VelocityUpdate::folded) {
      return run_fixed_centre_portable_of<VelocityUpdate::folded, m>(system, settings, model, sampling, observer);
    }
    return run_fixed_centre_portable_of<VelocityUpdate::stepwise, m>(system, settings, model, sampling, observer);
  });
}

#if defined(HELIOLOOP_FMA_COPY)
// To be called only on a processor with FMA, as nothing in here tests for it.
RunOutcome run_fixed_centre_fma(System& system, const FixedStepRun& settings, const FixedCentre& model,
                                const Sampling& sampling, SystemObserver& observer) {
  return with_method(settings.method, [&](auto method) HELIOLOOP_STEP_LAMBDA {
    constexpr Method m = decltype(method)::value;
    if (model.form == VelocityUpdate::folded) {
      return run_fixed_centre_fma_of<VelocityUpdate::folded, m>(system, settings, model, sampling, observer);
    }
    return run_fixed_centre_fma_of<VelocityUpdate::stepwise, m>(system, settings, model, sampling, observer);
  });
}
#endif

}  // namespace helioloop::detail
