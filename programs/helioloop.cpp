// helioloop: one Julian year of the Earth around the Sun, integrated with a
// 10 s semi-implicit Euler step and reported with the time the run took.

#include "number_formats.hpp"
#include "orbit.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "report.hpp"
#include "start_up.hpp"
#include "timing.hpp"

namespace {

constexpr const char* program = "helioloop";
constexpr const helioloop::RunSettings& settings = helioloop::programs::simulator;
constexpr const char* body = "Earth";

}  // namespace

int main() {
  using namespace helioloop;
  start_up(program);
  Output out{program};

  out.line("Model: ", body, " orbit");
  out.line("Simulator step size Δt: ", format_f(settings.dt, 2), " seconds");
  out.line("Calculated/measured orbital parameters:");
  write_orbit_parameters(out);

  // Nothing but the run between the two clock readings.
  const timespec start = monotonic_now();
  const RunResult result = run_orbit(settings);
  const Elapsed took = elapsed_between(start, monotonic_now());

  out.line("Simulation results:");
  out.line("  Iterations: ", format_i(result.iterations));
  write_run_extremes(out, result);
  // The empty line and the timing line go out together, in one write.
  out.line("\nElapsed algorithm time: ", format_f(milliseconds(took), 3), " ms");
  return 0;
}
