// How far each figure a report prints lies from the nearest rounding
// boundary of its printed digits, relative to the figure: the change in a
// run that would move a digit. A pow that differs by an ulp changes the
// figures by about 1e-16; the smallest margin here is the one that counts.
//
//   maxv 30287.898644109417, printed 3.028790e4, lies between 3.0287895e4
//   and 3.0287905e4, 0.003644 above the nearer one: a margin of 1.2e-7.

#include <cmath>
#include <cstdlib>
#include <string>

#include "formatted.hpp"
#include "orbit.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "start_up.hpp"

namespace {

constexpr const char* program = "helioloop-margins";

using helioloop::Figure;

// Half a unit of the last printed digit.
long double half_unit(const Figure& figure, const std::string& text) {
  int exponent = 0;
  if (figure.form == 'E') {
    exponent = std::atoi(text.c_str() + text.find('e') + 1);
  }
  return 0.5L * std::pow(10.0L, exponent - figure.precision);
}

}  // namespace

int main() {
  using helioloop::tools::formatted;
  helioloop::start_up(program);
  helioloop::Output out{program};
  out.write(formatted("%-18s %-6s %-24s %-13s %s\n", "program", "figure", "value", "printed", "margin"));
  double smallest = INFINITY;
  std::string smallest_at;
  for (const helioloop::Program& run : helioloop::programs::table) {
    for (const Figure& figure : helioloop::printed_figures(run.report, helioloop::run_orbit(run.settings))) {
      if (figure.form == 'I') {
        continue;  // a count: no rounding, and no pow in it
      }
      const std::string text = figure.text();
      const long double printed = std::strtold(text.c_str(), nullptr);
      const long double half = half_unit(figure, text);
      const long double value = figure.value;
      const long double below = value - (printed - half);
      const long double above = (printed + half) - value;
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
  return 0;
}
