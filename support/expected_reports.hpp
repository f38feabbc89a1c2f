#pragma once

// The reports as they must read, from the source tree's tests/reports/: what
// the tests and the benchmark hold a run's rendered report to. A report file
// that ends in an empty line is followed, in the program's output, by one
// timing line of the form in timing-line.ere, which every check reads.

#include <regex.h>

#include <fstream>
#include <iterator>
#include <string>

#include "reports/programs.hpp"

namespace helioloop::support {

inline std::string reports_file(const std::string& name) {
  std::ifstream file{std::string{HELIOLOOP_REPORTS_DIR} + "/" + name, std::ios::binary};
  return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

// The program's report file, all but a timing line; empty where it cannot
// be read, which no report is.
inline std::string expected_report(const Program& program) { return reports_file(program.report_file()); }

// Whether a timing line follows the report file's text.
inline bool timed(const std::string& report) { return report.ends_with("\n\n"); }

// The figure of a timing line, its line feed included; negative where the
// line is not one.
inline double timing_line_ms(const std::string& line) {
  std::string pattern = reports_file("timing-line.ere");
  if (!pattern.ends_with('\n') || !line.ends_with('\n')) {
    return -1;
  }
  pattern.pop_back();
  // POSIX's regex rather than std::regex, whose inlined state machine makes
  // g++ 12 warn at -O1 under the sanitizers.
  regex_t form;
  if (::regcomp(&form, pattern.c_str(), REG_EXTENDED) != 0) {
    return -1;
  }
  const std::string bare = line.substr(0, line.size() - 1);
  regmatch_t figure[2];
  const bool matched = ::regexec(&form, bare.c_str(), 2, figure, 0) == 0;
  ::regfree(&form);
  return matched ? std::stod(bare.substr(figure[1].rm_so, figure[1].rm_eo - figure[1].rm_so)) : -1;
}

// The output without its last line where that is a timing line.
inline std::string without_timing_line(const std::string& out) {
  const std::size_t last = out.rfind('\n', out.size() < 2 ? 0 : out.size() - 2);
  if (last == std::string::npos || timing_line_ms(out.substr(last + 1)) < 0) {
    return out;
  }
  return out.substr(0, last + 1);
}

// The report the program prints of this run, all but a timing line.
inline std::string rendered_report(const Program& program, const RunResult& result) {
  return fixed_report(program.report, program.settings, result);
}

}  // namespace helioloop::support
