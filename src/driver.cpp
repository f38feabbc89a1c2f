#include "driver.hpp"

#include <string>

#include "output.hpp"
#include "report.hpp"
#include "start_up.hpp"
#include "timing.hpp"

namespace helioloop {

int run_program(const Program& program) {
  start_up(program.name);
  Output out{program.name};
  for (const std::string& line : report_head(program.report, program.settings)) {
    out.line(line);
  }

  // Nothing but the run between the two clock readings.
  const timespec start = monotonic_now();
  const RunResult result = run_orbit(program.settings);
  const Elapsed took = elapsed_between(start, monotonic_now());

  for (const std::string& line : report_results(program.report, result)) {
    out.line(line);
  }
  if (timed(program.report)) {
    out.line(timing_lines(milliseconds(took)));
  }
  return 0;
}

}  // namespace helioloop
