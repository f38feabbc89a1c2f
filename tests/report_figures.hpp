#pragma once

// What each program's report prints of its run, in the report's own formats
// and order: the figures that must not change where a run's last bits do.

#include <string>
#include <vector>

#include "orbit.hpp"
#include "programs.hpp"
#include "report.hpp"

namespace helioloop::test {

enum class Report { simulator, energy, baseline };

// The three programs, with the run each makes and the report it prints.
struct ReportedProgram {
  const char* name;
  RunSettings settings;
  Report report;
};

inline constexpr ReportedProgram reported_programs[] = {
    {"helioloop", programs::simulator, Report::simulator},
    {"helioloop-energy", programs::energy_program, Report::energy},
    {"helioloop-baseline", programs::baseline, Report::baseline},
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

}  // namespace helioloop::test
