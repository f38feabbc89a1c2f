#pragma once

// The three programs in one table: the run each makes, the report it prints,
// and the figures that report prints of the run. The tests, the tools and the
// benchmark iterate it; the drivers take their settings from programs.hpp.

#include <cstdint>
#include <string>
#include <vector>

#include "number_formats.hpp"
#include "orbit.hpp"
#include "programs.hpp"

namespace helioloop::support {

enum class Report { simulator, energy, baseline };

struct ReportedProgram {
  const char* name;        // the program
  const char* short_name;  // the tests' and the benchmark's instance names
  RunSettings settings;
  Report report;
  std::int32_t iterations;           // also where the report does not print it
  std::vector<std::string> figures;  // printed_texts of the run, as the report prints them
};

inline const ReportedProgram reported_programs[] = {
    {"helioloop",
     "simulator",
     programs::simulator,
     Report::simulator,
     3155760,
     {"3155760", "1.521000e11", "1.470950e11", "3.028790e4", "2.929125e4", "-2.649179e33", "-2.649179e33",
      "0.0000067"}},
    {"helioloop-energy",
     "energy",
     programs::energy_program,
     Report::energy,
     3155760,
     {"1.521000e11", "1.470950e11", "3.028790e4", "2.929125e4", "-2.649179e33", "-2.649179e33", "0.0000067"}},
    {"helioloop-baseline",
     "baseline",
     programs::baseline,
     Report::baseline,
     6311520,
     {"1.52100e11", "1.47095e11", "3.029e4", "2.929e4"}},
};

struct Figure {
  const char* name;
  double value;
  char form;  // 'E', 'F' or 'I'
  int precision;

  [[nodiscard]] std::string text() const {
    switch (form) {
      case 'E':
        return format_e(value, precision);
      case 'F':
        return format_f(value, precision);
      default:
        return format_i(static_cast<std::int64_t>(value));
    }
  }
};

// What the report prints of a run, in the report's own formats and order:
// the figures that must not change where a run's last bits do.
inline std::vector<Figure> printed_figures(Report report, const RunResult& r) {
  const double error = relative_energy_error(r);
  switch (report) {
    case Report::simulator:
      return {{"iterations", static_cast<double>(r.iterations), 'I', 0},
              {"maxr", r.maxr, 'E', 6},
              {"minr", r.minr, 'E', 6},
              {"maxv", r.maxv, 'E', 6},
              {"minv", r.minv, 'E', 6},
              {"maxe", r.maxe, 'E', 6},
              {"mine", r.mine, 'E', 6},
              {"error", error, 'F', 7}};
    case Report::energy:
      return {{"maxr", r.maxr, 'E', 6}, {"minr", r.minr, 'E', 6}, {"maxv", r.maxv, 'E', 6}, {"minv", r.minv, 'E', 6},
              {"maxe", r.maxe, 'E', 6}, {"mine", r.mine, 'E', 6}, {"error", error, 'F', 7}};
    case Report::baseline:
      return {{"maxr", r.maxr, 'E', 5}, {"minr", r.minr, 'E', 5}, {"maxv", r.maxv, 'E', 3}, {"minv", r.minv, 'E', 3}};
  }
  return {};
}

inline std::vector<std::string> printed_texts(Report report, const RunResult& r) {
  std::vector<std::string> texts;
  for (const Figure& figure : printed_figures(report, r)) {
    texts.push_back(figure.text());
  }
  return texts;
}

}  // namespace helioloop::support
