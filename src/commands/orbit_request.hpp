#pragma once

// helioloop-orbit's command line: its help, and the run it asks for, each
// option checked and a bad one refused with one line and status 2.

#include <cstdint>
#include <optional>
#include <string>

#include "dynamics/gauss_radau_run.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/orbit.hpp"

namespace helioloop::tools {

// A state gone non-finite ends the run with this status.
inline constexpr int not_finite_status = 3;

struct OrbitRequest {
  RunSettings settings{};
  std::int64_t steps = 0;     // that the run makes, counted before it; 0 for gauss-radau15, whose steps are its own
  std::optional<OwnRun> own;  // a method with a run of its own, for settings.method
  double tolerance = AdaptiveRun{}.tolerance;  // gauss-radau15's
  double first_step = 0;                       // s, gauss-radau15's; 0 for its default
  std::optional<std::int64_t> every;
  bool energy_deviation = false;
  bool exact_error = false;
  bool elements = false;
  bool summary = false;
  bool quiet = false;
  std::optional<std::string> output;
};

// The whole --help text.
const std::string& orbit_help();

// The request of a command line, or the command ended with the refusal.
OrbitRequest orbit_request(int argc, char** argv);

}  // namespace helioloop::tools
