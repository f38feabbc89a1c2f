/*
 * Runs a system under the relativistic force, whose type does not depend on the method: one
 * object, built before the dispatch with its evaluation count, serves whichever loop with_method
 * selects.
 */
#include "dynamics/methods.hpp"
#include "dynamics/relativistic_force.hpp"
#include "dynamics/system_run_models.hpp"
#include "dynamics/system_step.hpp"

namespace helioloop::detail {

RunOutcome run_relativistic(System& system, const FixedStepRun& settings, const Sampling& sampling,
                            SystemObserver& observer) {
  RelativisticForce gravity{system, forces(settings.method)};
  return with_method(settings.method, [&](auto method) {
    return run_fixed<decltype(method)::value>(system, gravity, settings, sampling, observer);
  });
}

}  // namespace helioloop::detail
