/*
 * Turns a run's settings and result into the lines of the three reports. printed_figures states
 * which figures a report prints, in what order and format; report_results looks them up there by
 * name, so a line and printed_texts show the same digits. report_head takes only the settings and
 * can go out before the run, while report_results needs the finished result. fixed_report puts
 * both together with line feeds added, and takes the timed report's empty line from timing_lines.
 * The functions share no mutable state.
 */
#include "report.hpp"

#include <cstdint>
#include <string_view>

#include "number_formats.hpp"

namespace helioloop {

namespace {

constexpr const char* body = "Earth";  // the model's body, in the reports' first line

// The baseline's fixed expectations, printed beside its run.
constexpr double epv = 30290;  // m/s, expected speed at perihelion
constexpr double eav = 29290;  // m/s, expected speed at aphelion

// Returns the text of the first figure with this name, comparing contents, not pointers. A name
// not in the list gives an empty string and no error, so a label would print with nothing after
// it: the names here and in printed_figures must agree.
std::string text_of(const std::vector<Figure>& figures, std::string_view name) {
  for (const Figure& figure : figures) {
    if (name == figure.name) {
      return figure.text();
    }
  }
  return {};
}

// Takes no run result, which is what lets the simulator and energy heads print these values before
// the run.
void append_orbit_parameters(std::vector<std::string>& lines) {
  lines.insert(lines.end(), {
                                "  Orbital radius meters:",
                                "    max (aphelion):   " + format_e(eah, 6),
                                "    min (perihelion): " + format_e(eph, 6),
                                "  Orbital velocity m/s:",
                                "    max: " + format_e(perihelion_speed, 6),
                                "    min: " + format_e(aphelion_speed, 6),
                                "  Orbital energy joules (should be constant):",
                                "    mean: " + format_e(mean_energy, 6),
                            });
}

// The list must hold all seven names looked up below, as the simulator's and the energy report's
// do; the baseline's has no energy figures. The "%" belongs to the line, not to the figure, so
// printed_texts returns the error without it.
void append_run_extremes(std::vector<std::string>& lines, const std::vector<Figure>& f) {
  lines.insert(lines.end(), {
                                "  Orbital radius meters:",
                                "    max: " + text_of(f, "maxr"),
                                "    min: " + text_of(f, "minr"),
                                "  Orbital velocity m/s:",
                                "    max: " + text_of(f, "maxv"),
                                "    min: " + text_of(f, "minv"),
                                "  Orbital energy joules:",
                                "    max:   " + text_of(f, "maxe"),
                                "    min:   " + text_of(f, "mine"),
                                "    error: " + text_of(f, "error") + "%",
                            });
}

}  // namespace

std::string Figure::text() const {
  switch (form) {
    case 'E':
      return format_e(value, precision);
    case 'F':
      return format_f(value, precision);
    default:
      // Every form but 'E' and 'F' lands here: precision is ignored and the cast drops a fraction.
      return format_i(static_cast<std::int64_t>(value));
  }
}

std::vector<Figure> printed_figures(Report report, const RunResult& r) {
  // Computed ahead of the switch, so the call is made for a baseline result too, though that
  // report's list leaves it out.
  const double error = relative_energy_error(r);
  switch (report) {
    case Report::simulator:
      // Figure holds a double, so the count is converted here and back in Figure::text; that is
      // exact up to 2^53.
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
      // Three decimals for the speeds match the expected speeds in the head, so both read alike:
      // 30290 prints as 3.029e4.
      return {{"maxr", r.maxr, 'E', 5}, {"minr", r.minr, 'E', 5}, {"maxv", r.maxv, 'E', 3}, {"minv", r.minv, 'E', 3}};
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

std::vector<std::string> printed_texts(Report report, const RunResult& result) {
  std::vector<std::string> texts;
  for (const Figure& figure : printed_figures(report, result)) {
    texts.push_back(figure.text());
  }
  return texts;
}

std::vector<std::string> report_head(Report report, const RunSettings& settings) {
  std::vector<std::string> lines;
  switch (report) {
    case Report::simulator:
      // The first operand must be a std::string, since two character pointers cannot be added. A
      // step of 10 prints as "10.00" here; the baseline's step of 5, in E(2), prints as "5.00e0".
      lines = {std::string{"Model: "} + body + " orbit",
               "Simulator step size Δt: " + format_f(settings.dt, 2) + " seconds",
               "Calculated/measured orbital parameters:"};
      append_orbit_parameters(lines);
      break;
    case Report::energy:
      lines = {std::string{"Model: "} + body + " orbit", "Step Δt, seconds: " + format_f(settings.dt, 2),
               // "masured": this program's fixed label, kept as printed for those who parse the output.
               "Calculated/masured orbital parameters:"};
      append_orbit_parameters(lines);
      break;
    case Report::baseline: {
      // The run starts from this same speed, which it derives the same way.
      const double iov = eov(G, sunmass, eah, eph);
      lines = {"Model Δt, seconds: " + format_e(settings.dt, 2),
               std::string{body} + " orbital parameters:",
               "  Aphelion radius meters: " + format_e(eah, 5),
               "  Perihelion radius meters: " + format_e(eph, 5),
               "  Expected max orbital velocity m/s: " + format_e(epv, 3),
               "  Expected min orbital velocity m/s: " + format_e(eav, 3),
               "  Initial Computed Orbital velocity m/s: " + format_e(iov, 3)};
      break;
    }
  }
  return lines;
}

std::vector<std::string> report_results(Report report, const RunResult& result) {
  const std::vector<Figure> f = printed_figures(report, result);
  std::vector<std::string> lines{"Simulation results:"};
  switch (report) {
    case Report::simulator:
      lines.push_back("  Iterations: " + text_of(f, "iterations"));
      append_run_extremes(lines, f);
      break;
    case Report::energy:
      append_run_extremes(lines, f);
      break;
    case Report::baseline:
      lines.push_back("  Radius meters max: " + text_of(f, "maxr") + ", min = " + text_of(f, "minr"));
      lines.push_back("  Velocity m/s max: " + text_of(f, "maxv") + ", min = " + text_of(f, "minv"));
      break;
  }
  return lines;
}

// The leading line feed is the whole empty line, and no line feed follows "ms". For 1000.002 the
// text is "\nElapsed algorithm time: 1000.002 ms".
std::string timing_lines(double milliseconds) {
  return "\nElapsed algorithm time: " + format_f(milliseconds, 3) + " ms";
}

std::string fixed_report(Report report, const RunSettings& settings, const RunResult& result) {
  std::string text;
  // The head comes first in the list, so its lines precede the results; the list keeps both
  // vectors alive until the loop ends.
  for (const std::vector<std::string>& part : {report_head(report, settings), report_results(report, result)}) {
    for (const std::string& line : part) {
      text += line + "\n";
    }
  }
  if (timed(report)) {
    // The time passed does not matter, as only the text up to and including the first line feed is
    // kept. That feed is at position 0, so substr(0, 1) adds just "\n".
    const std::string timing = timing_lines(0);
    text += timing.substr(0, timing.find('\n') + 1);  // the empty line before the time
  }
  return text;
}

}  // namespace helioloop
