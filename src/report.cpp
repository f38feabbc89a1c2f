#include "report.hpp"

#include "number_formats.hpp"

namespace helioloop {

void write_orbit_parameters(Output& out) {
  out.line("  Orbital radius meters:");
  out.line("    max (aphelion):   ", format_e(eah, 6));
  out.line("    min (perihelion): ", format_e(eph, 6));
  out.line("  Orbital velocity m/s:");
  out.line("    max: ", format_e(perihelion_speed, 6));
  out.line("    min: ", format_e(aphelion_speed, 6));
  out.line("  Orbital energy joules (should be constant):");
  out.line("    mean: ", format_e(mean_energy, 6));
}

void write_run_extremes(Output& out, const RunResult& result) {
  out.line("  Orbital radius meters:");
  out.line("    max: ", format_e(result.maxr, 6));
  out.line("    min: ", format_e(result.minr, 6));
  out.line("  Orbital velocity m/s:");
  out.line("    max: ", format_e(result.maxv, 6));
  out.line("    min: ", format_e(result.minv, 6));
  out.line("  Orbital energy joules:");
  out.line("    max:   ", format_e(result.maxe, 6));
  out.line("    min:   ", format_e(result.mine, 6));
  out.line("    error: ", format_f(relative_energy_error(result), 7), "%");
}

}  // namespace helioloop
