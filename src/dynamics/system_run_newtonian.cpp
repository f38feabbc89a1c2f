/*
 * Runs a system under its bodies' mutual gravitation, with one compiled loop for each method. An
 * entry point turns settings.method into a template argument through with_method, and the function
 * so chosen builds the force and leaves the stepping, sampling and write-back to run_fixed. The
 * caller picks between the portable and the FMA entry point; both share the same source.
 */
#include "dynamics/forces.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/system_run_models.hpp"
#include "dynamics/system_step.hpp"

namespace helioloop::detail {

namespace {

template <Method method, Power power>
HELIOLOOP_STEP_INLINE RunOutcome run_newtonian(System& system, const FixedStepRun& settings, const Sampling& sampling,
                                               SystemObserver& observer) {
  // Built anew for each run, because the force carries state through it: its hints, and the two
  // bodies that run_fixed reads from first() and second() after a collision.
  NewtonianGravity<power> gravity{system, forces(method)};
  return run_fixed<method>(system, gravity, settings, sampling, observer);
}

// A function for each method: the compilers' time grows faster than the
// code, and one function of every method's loop took minutes to compile
// under the sanitizers, where five take seconds.
template <Method method>
[[gnu::noinline]] RunOutcome run_newtonian_portable_of(System& system, const FixedStepRun& settings,
                                                       const Sampling& sampling, SystemObserver& observer) {
  return run_newtonian<method, native_power>(system, settings, sampling, observer);
}

#if defined(HELIOLOOP_FMA_COPY)
// Contraction stays off in here too.
template <Method method>
[[gnu::noinline, gnu::target("fma"), gnu::flatten]] RunOutcome run_newtonian_fma_of(System& system,
                                                                                    const FixedStepRun& settings,
                                                                                    const Sampling& sampling,
                                                                                    SystemObserver& observer) {
  // flatten draws the loop and the force into this function, so that they are compiled for FMA
  // too; a callee left outside would keep the build's own target.
  return run_newtonian<method, Power::exact_fma>(system, settings, sampling, observer);
}
#endif

}  // namespace

RunOutcome run_newtonian_portable(System& system, const FixedStepRun& settings, const Sampling& sampling,
                                  SystemObserver& observer) {
  return with_method(settings.method, [&](auto method) HELIOLOOP_STEP_LAMBDA {
    return run_newtonian_portable_of<decltype(method)::value>(system, settings, sampling, observer);
  });
}

#if defined(HELIOLOOP_FMA_COPY)
RunOutcome run_newtonian_fma(System& system, const FixedStepRun& settings, const Sampling& sampling,
                             SystemObserver& observer) {
  return with_method(settings.method, [&](auto method) HELIOLOOP_STEP_LAMBDA {
    return run_newtonian_fma_of<decltype(method)::value>(system, settings, sampling, observer);
  });
}
#endif

}  // namespace helioloop::detail
