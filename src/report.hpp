#pragma once

// The three reports, line by line: each figure in its one number format.

#include <string>
#include <vector>

#include "orbit.hpp"

namespace helioloop {

enum class Report {
  simulator,  // model, parameters, iterations and extremes, then the run's time
  energy,     // the same without iteration count and time
  baseline,   // half the step, no energy: extremes beside fixed expected speeds
};

// Whether the report ends with the time the run took (and an empty line
// before it), the one line that changes from run to run.
constexpr bool timed(Report report) { return report == Report::simulator; }

// A figure of a run as the report prints it.
struct Figure {
  const char* name;
  double value;
  char form;  // 'E', 'F' or 'I'
  int precision;

  [[nodiscard]] std::string text() const;
};

// What the report prints of a run, in the report's own formats and order:
// the figures that must not change where a run's last bits do.
std::vector<Figure> printed_figures(Report report, const RunResult& result);
std::vector<std::string> printed_texts(Report report, const RunResult& result);

// The lines before the run, each without its line feed: they go out before
// the run starts.
std::vector<std::string> report_head(Report report, const RunSettings& settings);

// The lines after the run, but the simulator's empty line and timing line.
std::vector<std::string> report_results(Report report, const RunResult& result);

// The empty line and the timing line, as one text: they go out together.
std::string timing_lines(double milliseconds);

// Every line the report prints but the timing line, line feeds included.
std::string fixed_report(Report report, const RunSettings& settings, const RunResult& result);

}  // namespace helioloop
