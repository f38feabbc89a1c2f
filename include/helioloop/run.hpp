#pragma once

// Fixed-step runs of a system: the methods, the forces, the observer and how
// a run ended. The run is compiled inside the library; every run takes the
// correctly rounded power.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "helioloop/system.hpp"

namespace helioloop::api {

enum class Method { semi_implicit, explicit_euler, leapfrog, rk4, yoshida4 };

// As the commands name it: "semi-implicit", "explicit-euler", "leapfrog", "rk4", "yoshida4".
std::string_view name_of(Method method);
std::optional<Method> method_named(std::string_view name);

enum class Force {
  newtonian,     // pairwise Newtonian gravity
  relativistic,  // the first post-Newtonian EIH gravity
};

struct FixedStepRun {
  Method method = Method::yoshida4;
  Force force = Force::newtonian;
  double step = 0;         // s
  std::int64_t steps = 0;  // the span in whole steps; the clock is step count × step
};

// Called at the start (step 0), after the sampled steps and after the last;
// returning false stops the run there.
class Observer {
 public:
  Observer() = default;
  Observer(const Observer&) = default;
  Observer& operator=(const Observer&) = default;
  virtual ~Observer() = default;
  virtual bool sample(std::int64_t step, double time, const System& system) = 0;
};

struct Sampling {
  std::int64_t every_steps = 0;  // every N-th step (0: none)
  double every_seconds = 0;      // s: the first step at or past each multiple (0: none)
};

enum class RunEnd {
  finished,    // every step made
  stopped,     // the observer returned false
  collision,   // step steps + 1 met bodies first and second at one place, and was left unfinished
  not_finite,  // the state after step `steps` is not finite, first at body `first`
};

struct RunOutcome {
  RunEnd end = RunEnd::finished;
  std::int64_t steps = 0;              // whole steps made
  std::int64_t force_evaluations = 0;  // evaluations of the whole system's forces
  std::size_t first = 0, second = 0;
};

// The run, on `system` in place. Throws std::invalid_argument, with the
// text fault() gives, for a system unfit to run, a step that is not a
// positive finite number or a negative step count.
RunOutcome run(System& system, const FixedStepRun& settings, const Sampling& sampling, Observer& observer);

// The same without an observer.
RunOutcome run(System& system, const FixedStepRun& settings);

}  // namespace helioloop::api
