// How far each figure a report prints lies from the nearest rounding
// boundary of its printed digits, relative to the figure: the change in a
// run that would move a digit. A pow that differs by an ulp changes the
// figures by about 1e-16; the smallest margin here is the one that counts.
//
//   maxv 30287.898644109417, printed 3.028790e4, lies between 3.0287895e4
//   and 3.0287905e4, 0.003644 above the nearer one: a margin of 1.2e-7.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.hpp"
#include "commands/formatted.hpp"
#include "commands/table_output.hpp"
#include "dynamics/orbit.hpp"
#include "process/output.hpp"
#include "process/run_main.hpp"
#include "reports/programs.hpp"

namespace {

constexpr const char* program = "helioloop-margins";

const helioloop::tools::Command command{program, R"(Usage: helioloop-margins
Print every figure the programs' reports print with its margin: the relative
change of the run that would move a printed digit.
)"};

using helioloop::PrintedFigure;

// The printed text as a whole number of units of its last digit:
// "1.521000e11" is 1521000 units of 1e5, "0.0000067" 67 of 1e-7. Read by
// hand, not by strtold, which needs more stack than the programs do.
struct Printed {
  long double units;
  int place;  // the power of ten of the last digit
};

Printed read_printed(const std::string& text) {
  Printed printed{0, 0};
  bool negative = false;
  bool after_point = false;
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  for (; at < text.size() && text[at] != 'e'; ++at) {
    if (text[at] == '.') {
      after_point = true;
    } else {
      printed.units = printed.units * 10 + (text[at] - '0');
      printed.place -= after_point ? 1 : 0;
    }
  }
  if (at < text.size()) {
    printed.place += std::atoi(text.c_str() + at + 1);
  }
  if (negative) {
    printed.units = -printed.units;
  }
  return printed;
}

int margins(int argc, char** argv) {
  using helioloop::tools::formatted;
  helioloop::tools::take_no_arguments(command, argc, argv);
  helioloop::tools::TableOutput table{program, std::nullopt};
  helioloop::Output& out = table.out();
  out.write(formatted("%-18s %-6s %-24s %-13s %s\n", "program", "figure", "value", "printed", "margin"));
  double smallest = INFINITY;
  std::string smallest_at;
  for (const helioloop::Program& run : helioloop::programs::table) {
    for (const PrintedFigure& figure : helioloop::printed_figures(run.report, helioloop::run_orbit(run.settings))) {
      if (figure.form == helioloop::Form::i) {
        continue;  // a count: no rounding, and no pow in it
      }
      const std::string& text = figure.text;
      const Printed printed = read_printed(text);
      const long double unit = std::pow(10.0L, printed.place);
      const long double value = figure.value;
      const long double below = value - (printed.units - 0.5L) * unit;
      const long double above = (printed.units + 0.5L) * unit - value;
      const auto margin = static_cast<double>(std::fmin(below, above) / std::fabs(value));
      out.write(
          formatted("%-18s %-6s %-24.17g %-13s %.3g\n", run.name, figure.name, figure.value, text.c_str(), margin));
      if (margin < smallest) {
        smallest = margin;
        smallest_at = std::string{run.name} + " " + figure.name + " " + text;
      }
    }
  }
  out.write(formatted("smallest margin: %.3g, %s\n", smallest, smallest_at.c_str()));
  table.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return helioloop::run_main(program, [&] { return margins(argc, argv); });
}
