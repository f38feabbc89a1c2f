#pragma once

// The adaptive run of a system by the 15th-order Gauss–Radau integrator
// (src/dynamics/gauss_radau.hpp), on the same System, Sampling and
// SystemObserver as the fixed-step run.

#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"

namespace helioloop {

struct AdaptiveRun {
  ForceModel force = ForceModel::newtonian;  // or relativistic, whose velocity terms take each node's velocities
  double span;                               // s: the run ends with its clock at exactly this
  double tolerance = 1e-9;                   // IAS15's ε, the default of Rein and Spiegel 2015
  double first_step = 0;                     // s; 0 for a thousandth of the span
};

// The run, on `system` in place. Samples the start (step 0), every
// every_steps-th accepted step, each whole multiple of every_seconds (the
// steps cut to land on it) and the end. RunOutcome::steps counts the
// accepted steps; force_evaluations counts every evaluation, those of
// rejected steps too. A run whose forces turn non-finite ends not_finite
// with the system as it was after its last good step. Throws
// std::invalid_argument for a system with a fault, a span that is not a
// finite number >= 0, a tolerance or a first step that is not positive.
RunOutcome run(System& system, const AdaptiveRun& settings, const Sampling& sampling, SystemObserver& observer);

}  // namespace helioloop
