// The integrator's energy error as CSV on stdout, for docs/energy-error.svg.
//
//   helioloop-study            both tables, the step table first, one blank line between
//   helioloop-study steps      the relative energy error after one year against the step
//   helioloop-study years      the energy's deviation, year by year over a century
//
// Both methods run the simulator's settings with another step: the programs'
// semi-implicit Euler and explicit Euler (the position moved with the velocity
// from before the update). Every figure is in percent; numbers are %.17g.
//
// The step table, one row per step: 1 s, √10 s, 10 s, then eight equal
// factors up to a day (see energy_study.hpp). Its row for 10 s,
//   step_s,semi_implicit_error_percent,explicit_euler_error_percent
//   10,6.6697002984562737e-06,0.0025040696026439983
// is the year of the simulator: |maxe − mine|·100/|maxe| is its report's
// 0.0000067 %, and explicit Euler's 0.0025 % is 375 times that.
//
// The year table, one row per year of a century at a 1000 s step. Its last row,
//   year,semi_implicit_min_percent,semi_implicit_max_percent,explicit_euler_min_percent,explicit_euler_max_percent
//   100,-0.00033160059936000193,0.00033537893752292361,16.917699516319843,17.03756577924872
// holds the smallest and largest (E − E₀)·100/|E₀| of the hundredth year's
// steps, E₀ the start's energy: the semi-implicit energy still swings within
// the first year's ±0.00033 %, explicit Euler's has climbed by 17 %.
//
// The last digits follow the platform's pow.
//
// Another argument gets a usage line on stderr and status 2. A write that
// fails ends the tool with status 101 and one line on stderr.

#include <cstdio>
#include <string>
#include <string_view>

#include "energy_study.hpp"
#include "formatted.hpp"
#include "output.hpp"
#include "start_up.hpp"

namespace {

constexpr const char* program = "helioloop-study";

std::string number(double value) { return helioloop::tools::formatted("%.17g", value); }

void write_steps(helioloop::Output& out) {
  out.line("step_s,semi_implicit_error_percent,explicit_euler_error_percent");
  for (const double dt : helioloop::study::sweep_steps()) {
    const helioloop::study::StepError row = helioloop::study::error_after_year(dt);
    out.line(number(row.dt), ",", number(row.semi_implicit), ",", number(row.explicit_euler));
  }
}

void write_years(helioloop::Output& out) {
  using helioloop::study::century;
  using helioloop::study::century_step;
  out.line(
      "year,semi_implicit_min_percent,semi_implicit_max_percent,explicit_euler_min_percent,"
      "explicit_euler_max_percent");
  for (const helioloop::study::YearBand& row : helioloop::study::deviation_by_year(century_step, century)) {
    out.line(std::to_string(row.year), ",", number(row.semi_implicit_min), ",", number(row.semi_implicit_max), ",",
             number(row.explicit_euler_min), ",", number(row.explicit_euler_max));
  }
}

}  // namespace

int main(int argc, char** argv) {
  helioloop::start_up(program);
  const std::string_view table = argc > 1 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && table != "steps" && table != "years")) {
    std::fprintf(stderr, "usage: %s [steps|years]\n", program);
    return 2;
  }
  helioloop::Output out{program};
  if (table != "years") {
    write_steps(out);
  }
  if (table.empty()) {
    out.line();
  }
  if (table != "steps") {
    write_years(out);
  }
  return 0;
}
