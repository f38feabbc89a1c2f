/*
 * Turns a command line into one CSV table. parse reads the options into a Request and refuses
 * combinations the chosen table has no use for; study_command then opens the output, hands it to
 * that table's writer and finishes it. Each writer sends and flushes its header, asks a study
 * function for the rows and formats them, so no measuring is done here. The search and the
 * ensemble take their settings from the Request; the other writers need just the thread count.
 */
#include "commands/study_command.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "commands/brouwer_study.hpp"
#include "commands/command_line.hpp"
#include "commands/energy_study.hpp"
#include "commands/formatted.hpp"
#include "commands/order_study.hpp"
#include "commands/parallel_runs.hpp"
#include "commands/run_options.hpp"
#include "commands/step_search.hpp"
#include "commands/table_output.hpp"
#include "commands/whole_number.hpp"
#include "dynamics/checked.hpp"
#include "dynamics/orbit.hpp"
#include "kepler/elements.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"
#include "reports/programs.hpp"

namespace helioloop::tools {

namespace {

constexpr const char* program = "helioloop-study";

// More threads than runs would idle; far more is surely a slip.
constexpr long most_jobs = 1024;

// The columns of a table, as the help text lists them: their names joined
// by commas, broken after a comma to fit the help's width.
std::string listed(std::string_view columns) {
  // Takes one name with its comma at a time, so the pieces joined again give the list unchanged
  // but for the line breaks. With 55 characters on the line, a piece of 5 still fits (60), while
  // one of 6 goes to a new line.
  std::string text;
  std::size_t width = 0;
  for (std::size_t at = 0; at < columns.size();) {
    const std::size_t comma = columns.find(',', at);
    const std::size_t end = comma == std::string_view::npos ? columns.size() : comma + 1;
    // The test for width > 0 keeps a piece longer than 60 characters from being preceded by an
    // empty line: it stands on a line of its own instead.
    if (width > 0 && width + (end - at) > 60) {
      text += "\n                  ";
      width = 0;
    }
    // The break's own newline and indent are not counted in width, which measures the names alone.
    text += columns.substr(at, end - at);
    width += end - at;
    at = end;
  }
  return text;
}

// Built when the program starts, since the column lists and the shared options' help are joined in
// at run time. A column added to a study's list therefore shows up here without an edit.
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
  --table search  the largest step whose run meets --target, on one's own
                  start and method (the options below, without which the
                  Earth's by semi-implicit Euler) over --orbits or --years:
                  )" + listed(helioloop::study::search_columns) +
                              R"(
  --table brouwer
                  the energy error of an ensemble of Earth-Sun runs (the
                  two bodies pulling each other) started 1 ulp apart, the
                  Earth's x moved k ulps in run k, by gauss-radau15 and by
                  the leapfrog at a quarter-day step, against time: at 1, 2,
                  5, 10, ... orbits and at the last, the RMS and the mean of
                  (E - E0)/|E0| over the runs at the first step that ends at
                  or past it, and the slope of log RMS against log time
                  fitted through that mark and those of the three decades
                  before it, with its standard error (Brouwer's law: 0.5
                  for round-off alone):
                  )" + listed(helioloop::study::brouwer_columns) +
                              R"(
  --target PERCENT  with --table search: the largest energy error allowed,
                  |maxe - mine|*100/|maxe| over the run, a number > 0
  --orbits N      with --table search: the span in whole periods of the
                  start's orbit (default 1); with --table brouwer the
                  ensemble's span in periods (default 1000)
  --runs N        with --table brouwer: the runs of the ensemble, a whole
                  number from 2 to 1000 (default 8)
  --tolerance T   with --table brouwer: gauss-radau15's step control, a
                  number > 0 (default 1e-9)
  --years Y       or in Julian years, > 0
)" + run_options_help() + R"(  --jobs N        run on at most N threads (default: the processors this
                  process may use); the output is the same for every N
  --output FILE   write to FILE instead of standard output ('-'), replacing
                  it only once the table is whole
  --help          show this help and exit
  --version       show the version and exit

Exit status: 0 when the table was written, 1 when memory ran out, 2 for a bad
argument, 101 when writing failed (one line on standard error says why).
)";

// Must stay below help_text: the objects of one source file are initialized in the order they are
// defined, and this one takes the finished text.
const Command command{program, help_text};

enum class Table { steps, years, orders, slopes, growth, search, brouwer };

// The defaults are what a command line without options runs. parse fills settings and target for
// the search and brouwer for the ensemble; for the other tables these keep their defaults and are
// not read.
struct Request {
  Table table = Table::steps;
  unsigned jobs = available_cpus();
  std::optional<std::string> output;
  // The search's run and target.
  helioloop::RunSettings settings = helioloop::programs::simulator;
  // Percent. The 0 only stands until parse has read --target, which the search requires and which
  // must be above 0.
  double target = 0;
  helioloop::study::BrouwerSettings brouwer;
};

// Works in two passes: the loop stores raw texts, then the table is settled first, because it
// decides which of the other texts are allowed and how --orbits is read. The checks rely on the
// refuse calls not returning: the lines after them read optionals that the refused cases leave
// empty.
Request parse(int argc, char** argv) {
  CommandLine line{command, argc, argv};
  Request request;
  // The last of a repeated option counts: values are read once all are in.
  std::optional<std::string_view> table_text;
  std::optional<std::string_view> jobs_text;
  std::optional<std::string_view> target_text, orbits_text, years_text, runs_text, tolerance_text;
  RunTexts run;
  bool run_given = false;
  // An empty name marks the end of the arguments.
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    // Asked first, as it takes the value of a start or method option itself. run_given records
    // that there was one, so that tables with fixed runs can refuse it rather than ignore it.
    if (take_run_option(line, name, run)) {
      run_given = true;
    } else if (name == "--target") {
      target_text = line.value();
    } else if (name == "--tolerance") {
      tolerance_text = line.value();
    } else if (name == "--runs") {
      runs_text = line.value();
    } else if (name == "--orbits") {
      orbits_text = line.value();
    } else if (name == "--years") {
      years_text = line.value();
    } else if (name == "--table") {
      table_text = line.value();
    } else if (name == "--jobs") {
      jobs_text = line.value();
    } else if (name == "--output") {
      request.output = line.file_name();
    } else {
      line.refuse_unknown();
    }
  }
  // An absent optional equals no string, so without --table the chain falls through and the
  // default stays. The last branch is for a text that was given but matches no name.
  if (table_text == "years") {
    request.table = Table::years;
  } else if (table_text == "orders") {
    request.table = Table::orders;
  } else if (table_text == "slopes") {
    request.table = Table::slopes;
  } else if (table_text == "growth") {
    request.table = Table::growth;
  } else if (table_text == "search") {
    request.table = Table::search;
  } else if (table_text == "brouwer") {
    request.table = Table::brouwer;
  } else if (table_text && table_text != "steps") {
    line.refuse_value("--table", *table_text, "the table is steps, years, orders, slopes, growth, search or brouwer");
  }
  // Checked before the branches below, so it covers the search as well as the fixed tables. Where
  // both options were given, the message names --runs.
  if ((runs_text || tolerance_text) && request.table != Table::brouwer) {
    line.refuse(std::string{runs_text ? "--runs" : "--tolerance"} + " is for --table brouwer");
  }
  if (tolerance_text) {
    request.brouwer.tolerance =
        option_number(line, "--tolerance", *tolerance_text, positive, "the tolerance must be greater than 0");
  }
  if (request.table == Table::brouwer) {
    if (run_given || target_text || years_text) {
      line.refuse("--table brouwer runs its own start and methods, over --orbits");
    }
    // Without --orbits or --runs the ensemble keeps the defaults that BrouwerSettings carries.
    if (orbits_text) {
      const std::optional<std::int64_t> n = whole_number<std::int64_t>(*orbits_text);
      if (!n || *n < 1 || *n > 100000000) {
        line.refuse_value("--orbits", *orbits_text, "N is a whole number of periods from 1 to 10^8");
      }
      request.brouwer.orbits = *n;
    }
    if (runs_text) {
      const std::optional<std::int64_t> n = whole_number<std::int64_t>(*runs_text);
      if (!n || *n < 2 || *n > 1000) {
        line.refuse_value("--runs", *runs_text, "N is a whole number of runs from 2 to 1000");
      }
      // The cast loses nothing: the value has just been held to 2 to 1000.
      request.brouwer.runs = static_cast<int>(*n);
    }
  } else if (request.table != Table::search) {
    // These tables have their runs built in. An option that would have no effect is refused, so
    // that nobody takes the output for a run of their own start.
    if (run_given || target_text || orbits_text || years_text) {
      line.refuse("the start, method, span and --target are for --table search");
    }
  } else {
    if (!target_text) {
      line.refuse("--table search needs --target, the energy error to meet");
    }
    request.target = option_number(line, "--target", *target_text, positive, "the target must be greater than 0");
    // Has to come before the span: a span in periods is worked out below from the start and the
    // central mass that this call sets.
    set_run(line, run, request.settings);
    // given yields an empty string for an option that is absent, so the list may hold both. The
    // clash is refused before either value is read.
    at_most_one(line, {given("--orbits", orbits_text), given("--years", years_text)}, "the span");
    if (years_text) {
      // The number is in years and duration is the seconds of one, so 2 gives twice duration.
      request.settings.span = option_number(line, "--years", *years_text, positive, "the span must be greater than 0") *
                              helioloop::duration;
    } else {
      // With neither span option given, the search runs over one period.
      std::int64_t orbits = 1;
      if (orbits_text) {
        const std::optional<std::int64_t> n = whole_number<std::int64_t>(*orbits_text);
        if (!n || *n < 1) {
          line.refuse_value("--orbits", *orbits_text, "N is a whole number of periods, 1 or more");
        }
        orbits = *n;
      }
      // The period follows from G times the central mass and from the start's position and
      // velocity. An orbit that does not close has no finite one, and a multiple of it would be no
      // span.
      const double period =
          helioloop::elements_of(helioloop::G * request.settings.central_mass, request.settings.start).period;
      if (!std::isfinite(period)) {
        line.refuse("--table search: the start's orbit is unbound, so it has no period; give --years");
      }
      request.settings.span = static_cast<double>(orbits) * period;
    }
    // Guards both ways of giving the span, since each is a product: 1e305 years is a finite
    // number, but times some 3.2e7 seconds a year it passes the largest double, about 1.8e308.
    if (!std::isfinite(request.settings.span)) {
      line.refuse("--table search: the span in seconds is not finite (beyond a double)");
    }
  }
  // Read for whichever table was chosen; without it the count from available_cpus stays.
  if (jobs_text) {
    const std::optional<long> jobs = whole_number(*jobs_text);
    if (!jobs || *jobs < 1 || *jobs > most_jobs) {
      line.refuse_value("--jobs", *jobs_text, "N is a whole number of threads from 1 to " + std::to_string(most_jobs));
    }
    // The range check above makes the change to unsigned exact.
    request.jobs = static_cast<unsigned>(*jobs);
  }
  return request;
}

// 17 significant digits are enough for any finite double to read back as the same double.
std::string number(double value) { return formatted("%.17g", value); }

// The flush comes before step_table is called, and that call sits in the loop's range, so it is
// made once and has returned before the first row is written. The other writers keep this order
// too.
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

// Looks the name up in the table that pairs names with methods, going from method to name. A
// method without an entry gives an empty string, which would leave an empty field in the row.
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
    // The orbit's enum value is used as the index, so orbit_names must list its names in the order
    // of the enum.
    out.line(helioloop::study::orbit_names[static_cast<int>(row.orbit)], ",", method_name(row.method), ",",
             number(row.dt), ",", number(row.energy_error), ",", number(row.end_position_error), ",",
             number(row.largest_position_error));
  }
}

// Three decimals: what a slope can tell, and the same on every platform's log.
std::string slope(double value) { return formatted("%.3f", value); }

// Measures nothing new: the orders table is run in full and the slopes are fitted to its rows, so
// this table costs as much time as that one.
void write_slopes(helioloop::Output& out, unsigned jobs) {
  out.line(helioloop::study::slope_columns);
  out.flush();
  for (const helioloop::study::MeasuredOrder& row :
       helioloop::study::slope_table(helioloop::study::order_table(jobs))) {
    // Fitted slopes get three decimals, while the steps that bound the fit and the round-off step
    // keep all 17 digits, so they can be matched with the orders table's dt column.
    out.line(helioloop::study::orbit_names[static_cast<int>(row.orbit)], ",", method_name(row.method), ",",
             std::to_string(row.order), ",", number(row.from), ",", number(row.to), ",", slope(row.energy_slope), ",",
             slope(row.end_position_slope), ",", slope(row.largest_position_slope), ",", number(row.roundoff_step));
  }
}

// Writes exactly one row, whether or not a step was found. A search without a result is told in
// words, leaves its two fields empty and still gives the number of runs; the command's status
// stays 0.
void write_search(helioloop::Output& out, const Request& request) {
  out.line(helioloop::study::search_columns);
  out.flush();
  const helioloop::study::StepSearch found = helioloop::study::largest_step(request.settings, request.target);
  if (!found.step) {
    tell(std::string{program} + ": no step the run's 32-bit counter can count meets the target " +
         helioloop::shortest(request.target) + " %");
  }
  // The energy error is tested through found.step as well: without a step it holds its initial 0,
  // which in the table would read as a perfect run.
  out.line(method_name(request.settings.method), ",", number(request.settings.span), ",", number(request.target), ",",
           found.step ? number(*found.step) : "", ",", found.step ? number(found.energy_error) : "", ",",
           std::to_string(found.runs));
}

// An empty field where there is no figure: the first mark's slope.
std::string figure(double value) { return std::isnan(value) ? "" : number(value); }

// Takes the whole Request, for the ensemble's settings and the thread count. The slope and its
// error go through figure, so a NaN becomes an empty field; the RMS and the mean go through number
// and are written as they are.
void write_brouwer(helioloop::Output& out, const Request& request) {
  out.line(helioloop::study::brouwer_columns);
  out.flush();
  for (const helioloop::study::BrouwerRow& row : helioloop::study::brouwer_table(request.brouwer, request.jobs)) {
    out.line(row.method, ",", std::to_string(row.orbits), ",", std::to_string(row.runs), ",", number(row.rms), ",",
             number(row.mean), ",", figure(row.slope), ",", figure(row.slope_error));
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

// Parsing comes first, so a refused command line ends before the output is opened.
int study_command(int argc, char** argv) {
  const Request request = parse(argc, argv);
  // Lives across the whole switch: the writers share its one stream, and each adds a single header
  // and its rows.
  TableOutput table{program, request.output};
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
    case Table::search:
      write_search(table.out(), request);
      break;
    case Table::brouwer:
      write_brouwer(table.out(), request);
      break;
  }
  // Reached only when the writer has returned, that is with the table whole. An exception from a
  // run or a write skips it, and the output is then not finished.
  table.finish();
  return 0;
}

}  // namespace helioloop::tools
