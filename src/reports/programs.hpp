#pragma once

// The three programs in one table: the name each is installed under, the run
// it makes and the report it prints. The drivers print from it; the build,
// the tests, the benchmark and the tools iterate it, so what they check is
// what the programs do. CMake reads the names from the rows below (one row a
// line, the name first), so a program is added here alone.

#include <algorithm>
#include <string>
#include <string_view>

#include "dynamics/orbit.hpp"
#include "reports/report.hpp"

namespace helioloop {

// A binary's name as a test's or benchmark's instance name, which takes no
// '-': helioloop-energy as helioloop_energy.
inline std::string instance_name(std::string_view binary) {
  std::string s{binary};
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}

struct Program {
  const char* name;  // the command, and its source programs/<name>.cpp
  RunSettings settings;
  Report report;

  // The report as it must read, all but a timing line: a file of the source
  // tree's tests/reports/, which the tests read.
  [[nodiscard]] std::string report_file() const { return std::string{name} + ".txt"; }
  [[nodiscard]] std::string short_name() const { return instance_name(name); }
};

namespace programs {

inline constexpr RunSettings simulator{
    .dt = 10, .form = VelocityUpdate::folded, .track_energy = true, .max_start = -1e300};
inline constexpr RunSettings energy_program{
    .dt = 10, .form = VelocityUpdate::stepwise, .track_energy = true, .max_start = -1e300};
inline constexpr RunSettings baseline{.dt = 5, .form = VelocityUpdate::stepwise, .track_energy = false, .max_start = 0};

inline constexpr Program table[] = {
    {"helioloop", simulator, Report::simulator},
    {"helioloop-energy", energy_program, Report::energy},
    {"helioloop-baseline", baseline, Report::baseline},
};

// The program of that command name; a name not in the table does not compile.
consteval const Program& named(std::string_view name) {
  for (const Program& program : table) {
    if (name == program.name) {
      return program;
    }
  }
  throw "no such program";
}

}  // namespace programs
}  // namespace helioloop
