// helioloop-baseline: half the step, no energy, and the run's speed extremes
// beside fixed expected figures.

#include "number_formats.hpp"
#include "orbit.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "start_up.hpp"

namespace {

constexpr const char* program = "helioloop-baseline";
constexpr const helioloop::RunSettings& settings = helioloop::programs::baseline;
constexpr double epv = 30290;  // m/s, expected speed at perihelion
constexpr double eav = 29290;  // m/s, expected speed at aphelion

}  // namespace

int main() {
  using namespace helioloop;
  start_up(program);
  Output out{program};

  // The run starts from this same speed, which it derives the same way.
  const double iov = eov(G, sunmass, eah, eph);

  out.line("Model Δt, seconds: ", format_e(settings.dt, 2));
  out.line("Earth orbital parameters:");
  out.line("  Aphelion radius meters: ", format_e(eah, 5));
  out.line("  Perihelion radius meters: ", format_e(eph, 5));
  out.line("  Expected max orbital velocity m/s: ", format_e(epv, 3));
  out.line("  Expected min orbital velocity m/s: ", format_e(eav, 3));
  out.line("  Initial Computed Orbital velocity m/s: ", format_e(iov, 3));

  const RunResult result = run_orbit(settings);

  out.line("Simulation results:");
  out.line("  Radius meters max: ", format_e(result.maxr, 5), ", min = ", format_e(result.minr, 5));
  out.line("  Velocity m/s max: ", format_e(result.maxv, 3), ", min = ", format_e(result.minv, 3));
  return 0;
}
