#pragma once

// The largest step whose run meets a target energy error: for a start,
// method and span of one's own, the step to take.

#include <cstdint>
#include <optional>

#include "dynamics/orbit.hpp"

namespace helioloop::study {

inline constexpr const char* search_columns =
    "method,span_s,target_energy_error_percent,largest_step_s,energy_error_percent,runs";

struct StepSearch {
  std::optional<double> step;  // s: none where no step the counter can count meets the target
  double energy_error = 0;     // percent, |maxe − mine|·100/|maxe| of that step's run
  int runs = 0;
};

// Doubles or halves the step from a 1024th of the span until the target is
// met by one and missed by the next, then narrows the two to a part in a
// thousand by bisection on the logarithm; a run whose energy error is not
// finite misses. The error of a step need not fall with it everywhere
// (round-off below, resonances above), so the step found is one that meets
// the target with the next larger tried missing it, the largest only where
// the error grows with the step. A step of the whole span that meets it is
// the answer. settings' dt is ignored.
StepSearch largest_step(RunSettings settings, double target_percent);

}  // namespace helioloop::study
