// helioloop-study: the integrators' error as CSV, one table per run of the
// command, for docs/energy-error.svg and docs/orders.svg.
//
//   helioloop-study [--table steps|years|orders|slopes|growth] [--jobs N] [--output FILE]
//
// Both methods run the simulator's settings with another step: the programs'
// semi-implicit Euler and explicit Euler (the position moved with the velocity
// from before the update). Every figure is in percent; numbers are %.17g.
//
// The step table (the default), one row per step: 1 s, √10 s, 10 s, then
// eight equal factors up to a day (see energy_study.hpp). Its row for 10 s,
//   10,6.6697002984562737e-06,0.0025040696026439983
// is the year of the simulator: |maxe − mine|·100/|maxe| is its report's
// 0.0000067 %, and explicit Euler's 0.0025 % is 375 times that.
//
// The year table, one row per year of a century at a 1000 s step. Its last row,
//   100,-0.00033160059936000193,0.00033537893752292361,16.917699516319843,17.03756577924872
// holds the smallest and largest (E − E₀)·100/|E₀| of the hundredth year's
// steps, E₀ the start's energy: the semi-implicit energy still swings within
// the first year's ±0.00033 %, explicit Euler's has climbed by 17 %.
//
// The orders table runs every method at 21 steps a quarter decade apart on
// two orbits (see order_study.hpp), the slopes table fits those runs, the
// growth table runs each method for a century.
//
// The runs are independent: they go to as many threads as the process may
// use processors (or --jobs), the longest first, and every row is written
// once all are done, so the output is the same bytes for any number of
// threads; the header goes first, so that a lost output is told before the
// runs. The last digits follow the platform's pow.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.hpp"
#include "commands/energy_study.hpp"
#include "commands/formatted.hpp"
#include "commands/order_study.hpp"
#include "commands/parallel_runs.hpp"
#include "commands/table_output.hpp"
#include "commands/whole_number.hpp"
#include "dynamics/orbit.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"

namespace {

constexpr const char* program = "helioloop-study";

// More threads than runs would idle; far more is surely a slip.
constexpr long most_jobs = 1024;

// The columns of a table, as the help text lists them: their names joined
// by commas, broken after a comma to fit the help's width.
std::string listed(std::string_view columns) {
  std::string text;
  std::size_t width = 0;
  for (std::size_t at = 0; at < columns.size();) {
    const std::size_t comma = columns.find(',', at);
    const std::size_t end = comma == std::string_view::npos ? columns.size() : comma + 1;
    if (width > 0 && width + (end - at) > 60) {
      text += "\n                  ";
      width = 0;
    }
    text += columns.substr(at, end - at);
    width += end - at;
    at = end;
  }
  return text;
}

const std::string help_text = std::string{R"(Usage: helioloop-study [OPTION]...
Measure the integrators' error and write one table as CSV: the energy error
of semi-implicit beside explicit Euler, or every method's order.

  --table steps   the error after one year against the step, 1 s to a day
                  (default):
                  )"} + listed(helioloop::study::step_columns) +
                              R"(
  --table years   the energy's smallest and largest deviation from the start
                  within each year of a century at a 1000 s step, in percent:
                  )" + listed(helioloop::study::year_columns) +
                              R"(
  --table orders  every method's error after one year against the step, 1 s
                  to 10^5 s, on the Earth's orbit and on one of e = 0.3 with
                  its period: the energy error in percent, and the distance
                  from the exact orbit after the last step and the largest
                  on the way, in metres:
                  )" + listed(helioloop::study::order_columns) +
                              R"(
  --table slopes  each method's measured orders, the slopes of the orders
                  table's errors against the step on log-log axes, fitted
                  from fit_from_s to fit_to_s, and the step of the least
                  energy error, where round-off takes over:
                  )" + listed(helioloop::study::slope_columns) +
                              R"(
  --table growth  a century of every method at a quarter-day step: each
                  year's largest deviation of the energy from the start's in
                  percent, and the distance from the exact orbit at the
                  year's end in metres:
                  )" + listed(helioloop::study::growth_columns) +
                              R"(
  --jobs N        run on at most N threads (default: the processors this
                  process may use); the output is the same for every N
  --output FILE   write to FILE instead of standard output ('-'), replacing
                  it only once the table is whole
  --help          show this help and exit
  --version       show the version and exit

Exit status: 0 when the table was written, 1 when memory ran out, 2 for a bad
argument, 101 when writing failed (one line on standard error says why).
)";

const helioloop::tools::Command command{program, help_text};

enum class Table { steps, years, orders, slopes, growth };

struct Request {
  Table table = Table::steps;
  unsigned jobs = helioloop::tools::available_cpus();
  std::optional<std::string> output;
};

Request parse(int argc, char** argv) {
  helioloop::tools::CommandLine line{command, argc, argv};
  Request request;
  // The last of a repeated option counts: values are read once all are in.
  std::optional<std::string_view> table_text;
  std::optional<std::string_view> jobs_text;
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    if (name == "--table") {
      table_text = line.value();
    } else if (name == "--jobs") {
      jobs_text = line.value();
    } else if (name == "--output") {
      request.output = line.file_name();
    } else {
      line.refuse_unknown();
    }
  }
  if (table_text == "years") {
    request.table = Table::years;
  } else if (table_text == "orders") {
    request.table = Table::orders;
  } else if (table_text == "slopes") {
    request.table = Table::slopes;
  } else if (table_text == "growth") {
    request.table = Table::growth;
  } else if (table_text && table_text != "steps") {
    line.refuse_value("--table", *table_text, "the table is steps, years, orders, slopes or growth");
  }
  if (jobs_text) {
    const std::optional<long> jobs = helioloop::tools::whole_number(*jobs_text);
    if (!jobs || *jobs < 1 || *jobs > most_jobs) {
      line.refuse_value("--jobs", *jobs_text, "N is a whole number of threads from 1 to " + std::to_string(most_jobs));
    }
    request.jobs = static_cast<unsigned>(*jobs);
  }
  return request;
}

std::string number(double value) { return helioloop::tools::formatted("%.17g", value); }

void write_steps(helioloop::Output& out, unsigned jobs) {
  out.line(helioloop::study::step_columns);
  out.flush();
  for (const helioloop::study::StepError& row : helioloop::study::step_table(jobs)) {
    out.line(number(row.dt), ",", number(row.semi_implicit), ",", number(row.explicit_euler));
  }
}

void write_years(helioloop::Output& out, unsigned jobs) {
  out.line(helioloop::study::year_columns);
  out.flush();
  for (const helioloop::study::YearBand& row : helioloop::study::year_table(jobs)) {
    out.line(std::to_string(row.year), ",", number(row.semi_implicit_min), ",", number(row.semi_implicit_max), ",",
             number(row.explicit_euler_min), ",", number(row.explicit_euler_max));
  }
}

const char* method_name(helioloop::Method method) {
  for (const helioloop::MethodName& named : helioloop::method_names) {
    if (named.method == method) {
      return named.name;
    }
  }
  return "";
}

void write_orders(helioloop::Output& out, unsigned jobs) {
  out.line(helioloop::study::order_columns);
  out.flush();
  for (const helioloop::study::OrderRun& row : helioloop::study::order_table(jobs)) {
    out.line(helioloop::study::orbit_names[static_cast<int>(row.orbit)], ",", method_name(row.method), ",",
             number(row.dt), ",", number(row.energy_error), ",", number(row.end_position_error), ",",
             number(row.largest_position_error));
  }
}

// Three decimals: what a slope can tell, and the same on every platform's log.
std::string slope(double value) { return helioloop::tools::formatted("%.3f", value); }

void write_slopes(helioloop::Output& out, unsigned jobs) {
  out.line(helioloop::study::slope_columns);
  out.flush();
  for (const helioloop::study::MeasuredOrder& row :
       helioloop::study::slope_table(helioloop::study::order_table(jobs))) {
    out.line(helioloop::study::orbit_names[static_cast<int>(row.orbit)], ",", method_name(row.method), ",",
             std::to_string(row.order), ",", number(row.from), ",", number(row.to), ",", slope(row.energy_slope), ",",
             slope(row.end_position_slope), ",", slope(row.largest_position_slope), ",", number(row.roundoff_step));
  }
}

void write_growth(helioloop::Output& out, unsigned jobs) {
  out.line(helioloop::study::growth_columns);
  out.flush();
  for (const helioloop::study::GrowthRow& row : helioloop::study::growth_table(jobs)) {
    out.line(method_name(row.method), ",", std::to_string(row.year), ",", number(row.energy_deviation), ",",
             number(row.position_error));
  }
}

}  // namespace

int main(int argc, char** argv) {
  helioloop::start_up(program);
  const Request request = parse(argc, argv);
  helioloop::tools::TableOutput table{program, request.output};
  switch (request.table) {
    case Table::steps:
      write_steps(table.out(), request.jobs);
      break;
    case Table::years:
      write_years(table.out(), request.jobs);
      break;
    case Table::orders:
      write_orders(table.out(), request.jobs);
      break;
    case Table::slopes:
      write_slopes(table.out(), request.jobs);
      break;
    case Table::growth:
      write_growth(table.out(), request.jobs);
      break;
  }
  table.finish();
  return 0;
}
