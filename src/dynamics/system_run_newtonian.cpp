#include "dynamics/forces.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/system_run_models.hpp"
#include "dynamics/system_step.hpp"

namespace helioloop::detail {

namespace {

template <Power power>
HELIOLOOP_STEP_INLINE RunOutcome run_newtonian(System& system, const FixedStepRun& settings, const Sampling& sampling,
                                               SystemObserver& observer) {
  NewtonianGravity<power> gravity{system, forces(settings.method)};
  return run_method(system, gravity, settings, sampling, observer);
}

}  // namespace

RunOutcome run_newtonian_portable(System& system, const FixedStepRun& settings, const Sampling& sampling,
                                  SystemObserver& observer) {
  return run_newtonian<native_power>(system, settings, sampling, observer);
}

#if defined(HELIOLOOP_FMA_COPY)
// Contraction stays off in here too.
[[gnu::target("fma"), gnu::flatten]] RunOutcome run_newtonian_fma(System& system, const FixedStepRun& settings,
                                                                  const Sampling& sampling, SystemObserver& observer) {
  return run_newtonian<Power::exact_fma>(system, settings, sampling, observer);
}
#endif

}  // namespace helioloop::detail
