#pragma once

// The three programs in one table: the name each is installed under, the run
// it makes, the report it prints and the file holding that report as it must
// read. The drivers print from it; the tests, the benchmark and the tools
// iterate it, so what they check is what the programs do.

#include <string_view>

#include "orbit.hpp"
#include "report.hpp"

namespace helioloop {

struct Program {
  const char* name;        // the command
  const char* short_name;  // the tests' instance names
  RunSettings settings;
  Report report;
  // The report as it must read, all but a timing line: a file of the source
  // tree's tests/reports/, which the tests, the install test and CI read.
  const char* report_file;
};

namespace programs {

inline constexpr RunSettings simulator{
    .dt = 10, .form = VelocityUpdate::folded, .track_energy = true, .max_start = -1e300};
inline constexpr RunSettings energy_program{
    .dt = 10, .form = VelocityUpdate::stepwise, .track_energy = true, .max_start = -1e300};
inline constexpr RunSettings baseline{.dt = 5, .form = VelocityUpdate::stepwise, .track_energy = false, .max_start = 0};

inline constexpr Program table[] = {
    {"helioloop", "simulator", simulator, Report::simulator, "helioloop.txt"},
    {"helioloop-energy", "energy", energy_program, Report::energy, "helioloop-energy.txt"},
    {"helioloop-baseline", "baseline", baseline, Report::baseline, "helioloop-baseline.txt"},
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
