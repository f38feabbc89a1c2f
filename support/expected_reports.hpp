#pragma once

// The reports as they must read, from the source tree's tests/reports/: what
// the tests and the benchmark hold a run's rendered report to.

#include <fstream>
#include <iterator>
#include <string>

#include "programs.hpp"

namespace helioloop::support {

// The program's report file, all but a timing line; empty where it cannot
// be read, which no report is.
inline std::string expected_report(const Program& program) {
  std::ifstream file{std::string{HELIOLOOP_REPORTS_DIR} + "/" + program.report_file(), std::ios::binary};
  return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

// The report the program prints of this run, all but a timing line.
inline std::string rendered_report(const Program& program, const RunResult& result) {
  return fixed_report(program.report, program.settings, result);
}

}  // namespace helioloop::support
