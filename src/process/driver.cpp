/*
 * Prints a program's report in parts around one orbit run, filling a shared set of values as each
 * becomes known.
 */
#include "process/driver.hpp"

#include <string>

#include "process/output.hpp"
#include "process/run_main.hpp"
#include "process/timing.hpp"
#include "reports/report.hpp"

namespace helioloop {

namespace {

int report(const Program& program) {
  Output out{program.name};
  ReportValues values{.settings = program.settings};
  const auto print = [&](Part part) {
    for (const std::string& text : report_part(program.report, part, values)) {
      out.line(text);
    }
  };
  print(Part::before_run);

  // Only the simulator reads the clock, and nothing but the run lies between
  // its two readings.
  Elapsed took{};
  if (timed(program.report)) {
    const timespec start = monotonic_now();
    values.result = run_orbit(program.settings);
    took = elapsed_between(start, monotonic_now());
  } else {
    values.result = run_orbit(program.settings);
  }
  print(Part::after_run);
  // Whole microseconds count: 1,999 ns gives 0.001. An untimed run leaves took at zero, so this is
  // 0.
  values.milliseconds = milliseconds(took);
  print(Part::after_clock);
  return 0;
}

}  // namespace

int run_program(const Program& program) {
  // The report's Output lives and dies inside the body, so a Failure from its last flush still
  // reaches run_main's handler.
  return run_main(program.name, [&] { return report(program); });
}

}  // namespace helioloop
