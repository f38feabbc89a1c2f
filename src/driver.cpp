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

  // Only the simulator reads the clock, and nothing but the run lies between
  // its two readings.
  RunResult result{};
  Elapsed took{};
  if (timed(program.report)) {
    const timespec start = monotonic_now();
    result = run_orbit(program.settings);
    took = elapsed_between(start, monotonic_now());
  } else {
    result = run_orbit(program.settings);
  }

  for (const std::string& line : report_results(program.report, result)) {
    out.line(line);
  }
  if (timed(program.report)) {
    out.line(timing_lines(milliseconds(took)));
  }
  return 0;
}

}  // namespace helioloop
