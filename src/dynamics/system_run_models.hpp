#pragma once

// The fixed-step runs of each force model, for run() (system_run.cpp)
// alone: each model's runs in a source of their own, so that a build
// compiles them side by side (under the sanitizers the Newtonian and the
// fixed-centre copies take minutes each). The settings are checked
// already. Where HELIOLOOP_FMA_COPY is defined (dynamics/fma_copy.hpp),
// each _fma run is the same run compiled for processors with FMA.

#include "dynamics/fma_copy.hpp"
#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"

namespace helioloop::detail {

RunOutcome run_newtonian_portable(System& system, const FixedStepRun& settings, const Sampling& sampling,
                                  SystemObserver& observer);
RunOutcome run_fixed_centre_portable(System& system, const FixedStepRun& settings, const FixedCentre& model,
                                     const Sampling& sampling, SystemObserver& observer);
RunOutcome run_relativistic(System& system, const FixedStepRun& settings, const Sampling& sampling,
                            SystemObserver& observer);
#if defined(HELIOLOOP_FMA_COPY)
RunOutcome run_newtonian_fma(System& system, const FixedStepRun& settings, const Sampling& sampling,
                             SystemObserver& observer);
RunOutcome run_fixed_centre_fma(System& system, const FixedStepRun& settings, const FixedCentre& model,
                                const Sampling& sampling, SystemObserver& observer);
#endif

}  // namespace helioloop::detail
