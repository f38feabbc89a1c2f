// helioloop-orbit: the programs' run loop with the user's step, span, method
// and velocity form, as CSV. Rows sampled from the steps, or with --summary
// the run's result in one row; one table with one header row either way.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "command_line.hpp"
#include "formatted.hpp"
#include "orbit.hpp"
#include "orbit_run.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "run_steps.hpp"
#include "start_up.hpp"
#include "table_output.hpp"
#include "whole_number.hpp"

namespace {

using helioloop::StepState;
using helioloop::tools::formatted;
using helioloop::tools::quote;

constexpr const char* program = "helioloop-orbit";
constexpr double seconds_per_day = 86400;

std::string number(double value) { return formatted("%.17g", value); }

const double default_step = helioloop::programs::simulator.dt;

const std::string help_text = R"(Usage: helioloop-orbit [OPTION]...
Integrate the Earth's orbit around the Sun with a fixed step and write the
run as CSV: a row every N steps and one for the last step, or the result.

  --step SECONDS          the step, a number > 0 (default )" +
                              number(default_step) + R"()
  --years Y               the span in Julian years, fractions allowed, >= 0
                          (default 1); the run ends with the first step past it
  --method semi-implicit|explicit
                          move the position with the new velocity (the
                          programs' symplectic Euler, default) or the old one
  --form folded|stepwise  the velocity update as helioloop (default) or as
                          helioloop-energy and helioloop-baseline evaluate it
  --every N               a row every N steps (default: about one a day)
  --energy-deviation      two more columns: (E - E0)/|E0| and the same in
                          percent, E0 the energy at the start
  --summary               one row instead: iterations, the six extremes and
                          the relative energy error in percent
  --output FILE           write to FILE instead of standard output ('-'),
                          replacing it only once the CSV is whole
  --help                  show this help and exit
  --version               show the version and exit

Rows: time_days,radius_m,speed_m_s,energy_J, the two deviation columns where
asked, then the state x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s; the first row is the
start (time 0), the others follow the sampled steps.
Numbers are in SI units with 17 significant digits, so they read back to the
bit. With the defaults, --summary is helioloop's own run.

Exit status: 0 when the CSV was written, 1 when memory ran out, 2 for a bad
argument, 101 when writing failed (one line on standard error says why).
)";

struct Request {
  helioloop::RunSettings settings = helioloop::programs::simulator;
  double years = 1;
  std::optional<std::int64_t> every;
  bool energy_deviation = false;
  bool summary = false;
  std::optional<std::string> output;
};

// The steps for which the span would be counted, or the span for the step:
// 0.1% inside the limit, which the clock's rounding (2^-22 of the span at
// most, summed over 2^31 steps) cannot cross, rounded to three digits away
// from it.
std::string three_digits(double value, bool up) {
  const double unit = std::pow(10.0, std::floor(std::log10(value)) - 2);
  const double rounded = (up ? std::ceil(value / unit) : std::floor(value / unit)) * unit;
  // Among the subnormals, where a power of ten is no double.
  return formatted("%.15g", std::isnormal(unit) && std::isnormal(rounded) ? rounded : value);
}

std::string accepted_instead(double dt, double span) {
  const auto limit = static_cast<double>(helioloop::tools::most_steps - 1);
  const std::string years = three_digits(dt * limit / helioloop::duration * 0.999, false);
  if (!std::isfinite(span)) {
    return "--years " + years + " or less would be";
  }
  return "--step " + three_digits(span / limit * 1.001, true) + " or more, or --years " + years + " or less, would be";
}

const helioloop::tools::Command command{program, help_text};

// A step (greater than 0) or a span (0 or more) from its option's text.
double number_of(const helioloop::tools::CommandLine& line, std::string_view option, std::string_view text,
                 bool zero_allowed) {
  using Kind = helioloop::tools::Decimal::Kind;
  const helioloop::tools::Decimal number = helioloop::tools::decimal(text);
  if (number.kind == Kind::number) {
    if (number.value > 0 || (zero_allowed && number.value == 0)) {
      return number.value;
    }
  } else if (number.kind != Kind::underflow || text.front() != '-') {
    line.refuse_number(option, text, number.kind);
  }
  line.refuse_value(option, text, zero_allowed ? "the span must be 0 or more" : "the step must be greater than 0");
}

Request parse(int argc, char** argv) {
  helioloop::tools::CommandLine line{command, argc, argv};
  Request request;
  // The last of a repeated option counts: numbers are read once all are in.
  std::optional<std::string_view> step_text;
  std::optional<std::string_view> years_text;
  std::optional<std::string_view> every_text;
  std::optional<std::string_view> method_text;
  std::optional<std::string_view> form_text;
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    if (name == "--step") {
      step_text = line.value();
    } else if (name == "--years") {
      years_text = line.value();
    } else if (name == "--method") {
      method_text = line.value();
    } else if (name == "--form") {
      form_text = line.value();
    } else if (name == "--every") {
      every_text = line.value();
    } else if (name == "--energy-deviation") {
      line.no_value();
      request.energy_deviation = true;
    } else if (name == "--summary") {
      line.no_value();
      request.summary = true;
    } else if (name == "--output") {
      request.output = line.file_name();
    } else {
      line.refuse_unknown();
    }
  }
  if (method_text == "explicit") {
    request.settings.method = helioloop::Method::explicit_euler;
  } else if (method_text && method_text != "semi-implicit") {
    line.refuse_value("--method", *method_text, "the method is semi-implicit or explicit");
  }
  if (form_text == "stepwise") {
    request.settings.form = helioloop::VelocityUpdate::stepwise;
  } else if (form_text && form_text != "folded") {
    line.refuse_value("--form", *form_text, "the form is folded or stepwise");
  }
  if (step_text) {
    request.settings.dt = number_of(line, "--step", *step_text, false);
  }
  if (years_text) {
    request.years = number_of(line, "--years", *years_text, true);
  }
  if (every_text) {
    const std::optional<std::int64_t> every = helioloop::tools::whole_number<std::int64_t>(*every_text);
    if (!every || *every < 1) {
      line.refuse_value("--every", *every_text, "N is a whole number of steps, 1 or more");
    }
    request.every = every;
  }
  if (request.summary && request.every) {
    line.refuse("--every spaces rows, and --summary writes none");
  }
  if (request.summary && request.energy_deviation) {
    line.refuse("--energy-deviation adds columns to rows, and --summary writes none");
  }
  const double span = request.years * helioloop::duration;
  request.settings.span = span;
  if (!std::isfinite(span) || !helioloop::tools::run_steps(request.settings.dt, span)) {
    line.refuse("--step " + quote(step_text.value_or(number(default_step))) + " --years " +
                quote(years_text.value_or("1")) + ": more than " + std::to_string(helioloop::tools::most_steps) +
                " steps, which the run's 32-bit counter cannot count; " + accepted_instead(request.settings.dt, span) +
                " accepted");
  }
  return request;
}

// Every Nth step's row as it comes, and the last step's where it was not one.
class Rows {
 public:
  Rows(helioloop::Output& out, std::int64_t every, bool deviation, double start_energy)
      : out_{out}, every_{every}, deviation_{deviation}, start_energy_{start_energy} {}

  // The start, as a row at time 0 before any step.
  void start(const helioloop::RunSettings& settings) {
    const helioloop::State& s = settings.start;
    write(StepState{0, s.pos.mag(), s.vel.mag(), start_energy_, s.pos.sumsq(), s.pos, s.vel});
  }

  void operator()(const StepState& state) {
    ++step_;
    last_ = state;
    last_written_ = step_ % every_ == 0;
    if (last_written_) {
      write(state);
    }
  }

  void finish() {
    if (!last_written_) {
      write(last_);
    }
  }

 private:
  void write(const StepState& state) {
    std::string row = formatted("%.17g,%.17g,%.17g,%.17g", state.time / seconds_per_day, state.r, state.v, state.e);
    if (deviation_) {
      const double relative = (state.e - start_energy_) / std::fabs(start_energy_);
      row += formatted(",%.17g,%.17g", relative, relative * 100);
    }
    row += formatted(",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", state.pos.x, state.pos.y, state.pos.z, state.vel.x,
                     state.vel.y, state.vel.z);
    out_.write(row);
  }

  helioloop::Output& out_;
  std::int64_t every_;
  bool deviation_;
  double start_energy_;
  std::int64_t step_ = 0;
  StepState last_{};
  bool last_written_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  helioloop::start_up(program);
  const Request request = parse(argc, argv);
  // The steps nearest to a day, 1 or more; past the run's steps, one row.
  const std::int64_t every = request.every.value_or(
      std::max(std::int64_t{1},
               static_cast<std::int64_t>(std::llround(std::fmin(seconds_per_day / request.settings.dt,
                                                                static_cast<double>(helioloop::tools::most_steps))))));

  helioloop::tools::TableOutput table{program, request.output};
  helioloop::Output& out = table.out();
  // The header before the run, so that a lost output is told at once.
  if (request.summary) {
    out.line("iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J,energy_error_percent");
    out.flush();
    const helioloop::RunResult r = helioloop::run_orbit(request.settings);
    out.line(std::to_string(r.iterations), ",", number(r.maxr), ",", number(r.minr), ",", number(r.maxv), ",",
             number(r.minv), ",", number(r.maxe), ",", number(r.mine), ",",
             number(helioloop::relative_energy_error(r)));
  } else {
    out.line("time_days,radius_m,speed_m_s,energy_J",
             request.energy_deviation ? ",energy_deviation_relative,energy_deviation_percent" : "",
             ",x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
    out.flush();
    Rows rows{out, every, request.energy_deviation, helioloop::start_energy(request.settings)};
    rows.start(request.settings);
    helioloop::run_orbit(request.settings, rows);
    rows.finish();
  }
  table.finish();
  return 0;
}
