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

#include "batched.hpp"
#include "command_line.hpp"
#include "formatted.hpp"
#include "orbit.hpp"
#include "orbit_run.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "run_steps.hpp"
#include "start_up.hpp"
#include "whole_number.hpp"

namespace {

using helioloop::StepState;
using helioloop::tools::Batched;
using helioloop::tools::formatted;

constexpr const char* program = "helioloop-orbit";
constexpr double seconds_per_day = 86400;

constexpr std::string_view help_text =
    R"(Usage: helioloop-orbit [OPTION]...
Integrate the Earth's orbit around the Sun with a fixed step and write the
run as CSV: a row every N steps and one for the last step, or the result.

  --step SECONDS          the step, a number > 0 (default 10)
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
  --output FILE           write to FILE instead of standard output
  --help                  show this help and exit
  --version               show the version and exit

Rows: time_days,radius_m,speed_m_s,energy_J after each sampled step.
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

std::string number(double value) { return formatted("%.17g", value); }

Request parse(int argc, char** argv) {
  helioloop::tools::CommandLine line{program, argc, argv};
  Request request;
  std::string step_text = "10";
  std::string years_text = "1";
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    line.answer_help_and_version(name, help_text);
    if (name == "--step") {
      const std::string_view text = line.value();
      const std::optional<double> dt = helioloop::tools::decimal(text);
      if (!dt || !std::isfinite(*dt) || !(*dt > 0)) {
        line.refuse_value(text, "the step must be a finite number of seconds greater than 0");
      }
      request.settings.dt = *dt;
      step_text = text;
    } else if (name == "--years") {
      const std::string_view text = line.value();
      const std::optional<double> years = helioloop::tools::decimal(text);
      if (!years || !std::isfinite(*years) || *years < 0) {
        line.refuse_value(text, "the span must be a finite number of Julian years, 0 or more");
      }
      request.years = *years;
      years_text = text;
    } else if (name == "--method") {
      const std::string_view text = line.value();
      if (text == "semi-implicit") {
        request.settings.method = helioloop::Method::semi_implicit;
      } else if (text == "explicit") {
        request.settings.method = helioloop::Method::explicit_euler;
      } else {
        line.refuse_value(text, "the method is semi-implicit or explicit");
      }
    } else if (name == "--form") {
      const std::string_view text = line.value();
      if (text == "folded") {
        request.settings.form = helioloop::VelocityUpdate::folded;
      } else if (text == "stepwise") {
        request.settings.form = helioloop::VelocityUpdate::stepwise;
      } else {
        line.refuse_value(text, "the form is folded or stepwise");
      }
    } else if (name == "--every") {
      const std::string_view text = line.value();
      const std::optional<std::int64_t> every = helioloop::tools::whole_number<std::int64_t>(text);
      if (!every || *every < 1) {
        line.refuse_value(text, "N is a whole number of steps, 1 or more");
      }
      request.every = every;
    } else if (name == "--energy-deviation") {
      line.no_value();
      request.energy_deviation = true;
    } else if (name == "--summary") {
      line.no_value();
      request.summary = true;
    } else if (name == "--output") {
      request.output = line.file_name();
    } else {
      line.refuse("unknown option '" + std::string{name} + "'");
    }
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
    line.refuse("--step " + step_text + " --years " + years_text + ": more than " +
                std::to_string(helioloop::tools::most_steps) + " steps, which the run's 32-bit counter cannot count");
  }
  return request;
}

// Every Nth step's row as it comes, and the last step's where it was not one.
class Rows {
 public:
  Rows(Batched& out, std::int64_t every, bool deviation, double start_energy)
      : out_{out}, every_{every}, deviation_{deviation}, start_energy_{start_energy} {}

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
    if (!deviation_) {
      out_.add(formatted("%.17g,%.17g,%.17g,%.17g\n", state.time / seconds_per_day, state.r, state.v, state.e));
      return;
    }
    const double relative = (state.e - start_energy_) / std::fabs(start_energy_);
    out_.add(formatted("%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", state.time / seconds_per_day, state.r, state.v, state.e,
                       relative, relative * 100));
  }

  Batched& out_;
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

  const int fd = request.output ? helioloop::tools::open_for_writing(program, *request.output) : STDOUT_FILENO;
  helioloop::Output out{program, fd, ::write, request.output ? *request.output : "stdout"};
  if (request.summary) {
    // The header before the run, so that a lost output is told at once.
    out.line("iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J,energy_error_percent");
    const helioloop::RunResult r = helioloop::run_orbit(request.settings);
    out.line(std::to_string(r.iterations), ",", number(r.maxr), ",", number(r.minr), ",", number(r.maxv), ",",
             number(r.minv), ",", number(r.maxe), ",", number(r.mine), ",",
             number(helioloop::relative_energy_error(r)));
    return 0;
  }
  Batched batched{out};
  batched.add(request.energy_deviation
                  ? "time_days,radius_m,speed_m_s,energy_J,energy_deviation_relative,energy_deviation_percent\n"
                  : "time_days,radius_m,speed_m_s,energy_J\n");
  batched.flush();
  Rows rows{batched, every, request.energy_deviation, helioloop::start_energy(request.settings)};
  helioloop::run_orbit(request.settings, rows);
  rows.finish();
  return 0;
}
