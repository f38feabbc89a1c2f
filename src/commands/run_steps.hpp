#pragma once

// How many steps the run loop makes for a step and a span, found before the
// run: its step counter is 32 bits wide, so a span too long for the step
// must be refused, not run into an overflow.

#include <cstdint>
#include <optional>

namespace helioloop::tools {

// The loop ends after the step that takes its clock past the span, so it
// makes iterations + 1 steps with iterations at most INT32_MAX.
inline constexpr std::int64_t most_steps = std::int64_t{INT32_MAX} + 1;

// The steps of a run of step dt (finite, > 0) over span (finite, >= 0), or
// nothing when there would be more than limit. The clock is summed as the
// loop sums it, each sum rounded, so the count is the loop's to the step.
// A sum never advances the clock by more than 2·dt (the nearest double to
// t + dt is not further from t than twice dt), so past 2·limit of span/dt
// there is no need to count; a clock that stops advancing (dt below half an
// ulp of it) is caught by the limit.
inline std::optional<std::int64_t> run_steps(double dt, double span, std::int64_t limit = most_steps) {
  if (span / dt > 2 * static_cast<double>(limit)) {
    return std::nullopt;
  }
  double clock = 0;
  std::int64_t steps = 0;
  do {
    clock += dt;
    if (++steps > limit) {
      return std::nullopt;
    }
  } while (!(clock > span));
  return steps;
}

}  // namespace helioloop::tools
