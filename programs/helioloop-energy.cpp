// helioloop-energy: the simulator's energy check with the stepwise velocity
// update, without iteration count or timing.

#include "number_formats.hpp"
#include "orbit.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "report.hpp"
#include "start_up.hpp"

namespace {

constexpr const char* program = "helioloop-energy";
constexpr const helioloop::RunSettings& settings = helioloop::programs::energy_program;

}  // namespace

int main() {
  using namespace helioloop;
  start_up(program);
  Output out{program};

  out.line("Model: Earth orbit");
  out.line("Step Δt, seconds: ", format_f(settings.dt, 2));
  // "masured" is this program's fixed label, kept as printed for those who parse the output.
  out.line("Calculated/masured orbital parameters:");
  write_orbit_parameters(out);

  const RunResult result = run_orbit(settings);

  out.line("Simulation results:");
  write_run_extremes(out, result);
  return 0;
}
