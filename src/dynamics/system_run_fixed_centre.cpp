#include "dynamics/forces.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/system_run_models.hpp"
#include "dynamics/system_step.hpp"

namespace helioloop::detail {

namespace {

template <Power power>
HELIOLOOP_STEP_INLINE RunOutcome run_fixed_centre(System& system, const FixedStepRun& settings,
                                                  const FixedCentre& model, const Sampling& sampling,
                                                  SystemObserver& observer) {
  const int slots = forces(settings.method);
  if (model.form == VelocityUpdate::folded) {
    FixedCentreGravity<VelocityUpdate::folded, power> gravity{system, model.central_mass, slots};
    return run_method(system, gravity, settings, sampling, observer);
  }
  FixedCentreGravity<VelocityUpdate::stepwise, power> gravity{system, model.central_mass, slots};
  return run_method(system, gravity, settings, sampling, observer);
}

}  // namespace

RunOutcome run_fixed_centre_portable(System& system, const FixedStepRun& settings, const FixedCentre& model,
                                     const Sampling& sampling, SystemObserver& observer) {
  return run_fixed_centre<native_power>(system, settings, model, sampling, observer);
}

#if defined(HELIOLOOP_FMA_COPY)
// Contraction stays off in here too.
[[gnu::target("fma"), gnu::flatten]] RunOutcome run_fixed_centre_fma(System& system, const FixedStepRun& settings,
                                                                     const FixedCentre& model, const Sampling& sampling,
                                                                     SystemObserver& observer) {
  return run_fixed_centre<Power::exact_fma>(system, settings, model, sampling, observer);
}
#endif

}  // namespace helioloop::detail
