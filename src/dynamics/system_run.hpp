#pragma once

// Runs of a system: the settings of a fixed-step run, the observer that a
// fixed-step or an adaptive driver calls, and how a run ended. The drivers
// are compiled inside the library, so that a caller's flags cannot change
// their bits; every run takes the correctly rounded power, in every build.

#include <cstddef>
#include <cstdint>

#include "dynamics/orbit.hpp"
#include "dynamics/system.hpp"

namespace helioloop {

enum class ForceModel {
  newtonian,     // pairwise Newtonian gravity (detail::NewtonianGravity)
  relativistic,  // the first post-Newtonian EIH gravity (detail::RelativisticForce, src/dynamics/relativity.hpp)
};

struct FixedStepRun {
  Method method;
  ForceModel force = ForceModel::newtonian;
  double step;         // s
  std::int64_t steps;  // the span in whole steps; the clock is step count × step
};

// Called at the start (step 0) and after the sampled steps; returning false
// stops the run there. The system is the run's state at that step.
class SystemObserver {
 public:
  SystemObserver() = default;
  SystemObserver(const SystemObserver&) = default;
  SystemObserver& operator=(const SystemObserver&) = default;
  virtual ~SystemObserver() = default;
  virtual bool sample(std::int64_t step, double time, const System& system) = 0;
};

// Which steps are sampled beside the start and the last step, which always
// are: every every_steps-th (0: none), and the first step at or past each
// whole multiple of every_seconds (0: none).
struct Sampling {
  std::int64_t every_steps = 0;
  double every_seconds = 0;  // s
};

enum class RunEnd {
  finished,    // every step made
  stopped,     // the observer returned false
  collision,   // step steps + 1 met two bodies at one place (first, second), and was left unfinished
  not_finite,  // the state after step `steps` is not finite, first of all at body `first`
};

struct RunOutcome {
  RunEnd end;
  std::int64_t steps;                 // whole steps made
  std::int64_t force_evaluations;     // evaluations of the whole system's forces
  std::size_t first = 0, second = 0;  // the bodies of a collision or of the first non-finite state
};

// The run, on `system` in place: on return it holds the state the run ended
// in. Throws std::invalid_argument for a system with a fault (fault()), a
// step that is not a positive finite number or a negative step count.
RunOutcome run(System& system, const FixedStepRun& settings, const Sampling& sampling, SystemObserver& observer);

// Throws std::invalid_argument, naming the fault, where the system or a
// run of steps whole steps of step seconds cannot be run.
void check_fixed_steps(const System& system, double step, std::int64_t steps);

// The one-body programs' model on the same driver: bodies[0], at rest at the
// origin, fixed there as the central mass (kg) of the given velocity form,
// every other body feeling it alone (settings.force is not read).
struct FixedCentre {
  VelocityUpdate form;
  double central_mass;  // kg
};
RunOutcome run(System& system, const FixedStepRun& settings, const FixedCentre& model, const Sampling& sampling,
               SystemObserver& observer);

}  // namespace helioloop
