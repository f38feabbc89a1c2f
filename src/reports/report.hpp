#pragma once

// The three reports, each a table of lines that the renderer walks: a label,
// then at most one figure in its number format.

#include <string>
#include <string_view>
#include <vector>

#include "dynamics/orbit.hpp"

namespace helioloop {

enum class Report {
  simulator,  // model, parameters, iterations and extremes, then the run's time
  energy,     // the same without iteration count and time
  baseline,   // half the step, no energy: extremes beside fixed expected speeds
};

// The moments a report's lines go out, each part as soon as its figures are
// known.
enum class Part {
  before_run,
  after_run,
  after_clock,  // the simulator's empty line and time, in one write
};

// What the figures are read from; a part reads only what is known by then.
struct ReportValues {
  RunSettings settings;
  RunResult result{};
  double milliseconds = 0;
};

// The lines of one part, each text one write(2) without its last line feed:
// a line that goes out with the next holds a line feed inside.
std::vector<std::string> report_part(Report report, Part part, const ReportValues& values);

// Whether the report has lines after the clock, the one part that changes
// from run to run.
bool timed(Report report);

// Every line the report prints but those holding the run's time, line feeds
// included: the report as its file reads.
std::string fixed_report(Report report, const RunSettings& settings, const RunResult& result);

enum class Form {
  none,  // a label alone
  s,     // the text unchanged
  e,     // E(p)
  f,     // F(p)
  i,     // I
};

// A figure of a run as the report prints it.
struct PrintedFigure {
  const char* name;
  double value;
  Form form;
  std::string text;
};

// What the report prints of a run, in the report's own formats and order:
// the figures that must not change where a run's last bits do.
std::vector<PrintedFigure> printed_figures(Report report, const RunResult& result);
std::vector<std::string> printed_texts(Report report, const RunResult& result);

}  // namespace helioloop
