/*
 * Turns helioloop-orbit's command line into an OrbitRequest, or refuses it with a message, and
 * builds the command's help text. orbit_request starts from the simulator's settings, gathers the
 * options' raw texts in a first pass, and converts and cross-checks them in a second, once the
 * whole line is known. The order of that second pass matters: set_run settles the start and the
 * method before span_of turns the span into seconds, and the step count needs both the step and
 * that span. A refusal does not return, so the code after one relies on the condition it tested,
 * for instance when it dereferences an optional.
 */
#include "commands/orbit_request.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "commands/command_line.hpp"
#include "commands/formatted.hpp"
#include "commands/orbit_columns.hpp"
#include "commands/orbit_measures.hpp"
#include "commands/run_options.hpp"
#include "commands/run_steps.hpp"
#include "commands/whole_number.hpp"
#include "kepler/elements.hpp"
#include "kepler/kepler.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"
#include "reports/programs.hpp"

namespace helioloop::tools {

namespace {

constexpr const char* program = "helioloop-orbit";
constexpr double seconds_per_day = 86400;

std::string number(double value) {
  std::string text;
  append_figure(text, value);
  return text;
}

// Used both for the help and for the refusal message when no --step was given.
const double default_step = programs::simulator.dt;
// The programs' span, in the unit --years counts.
const std::string default_years = shortest(programs::simulator.span / duration);

// The figures, column names and exit statuses are spliced in from the constants the code itself
// uses, so the help follows when one of them changes. The raw literals keep their line breaks and
// spaces as typed: a splice in the middle of a line lengthens that line, and text after it has to
// be wrapped by hand.
std::string help_text() {
  namespace c = orbit_columns;
  return R"(Usage: helioloop-orbit [OPTION]...
Integrate an orbit around a fixed central body (by default the Earth's
around the Sun) with a fixed step, or an adaptive one, and write the run as
CSV: the start, a row every N steps and one for the last step, or the
result. The centre does
not move and the orbiting body's mass enters only the energy: this is the
programs' model, not the two-body problem.

  --step SECONDS          the step, a number > 0 (default )" +
         number(default_step) + R"(); for
                          gauss-radau15 the first step it tries (default a
                          thousandth of the span)
  --years Y               the span in Julian years, fractions allowed, >= 0
                          (default )" +
         default_years + R"(); the run ends with the first step past it,
                          gauss-radau15's at the span exactly
  --days D                or the span in days of 86400 s
  --seconds S             or in seconds
  --orbits N              or N whole periods of the start's orbit
)" + run_options_help(true) +
         R"(  --every N               a row every N steps (default: about one a day;
                          for gauss-radau15 every step it takes)
  --energy-deviation      two more columns: (E - E0)/|E0| and the same in
                          percent, E0 the energy at the start
  --exact-error           four more columns: the position against the exact
                          orbit of the start at the same time; with --summary
                          the largest distance
  --elements              three more columns: the computed state's
                          semi-major axis, eccentricity and argument of
                          perihelion; with --summary the start's period and
                          the secular drift and precession instead
  --summary               one row instead: iterations, the six extremes, the
                          relative energy error in percent and the force
                          evaluations made
  --quiet                 no progress on a terminal
  --output FILE           write to FILE instead of standard output ('-'),
                          replacing it only once the CSV is whole
  --help                  show this help and exit
  --version               show the version and exit

)" + run_options_rules() +
         R"( At most one of --years, --days,
--seconds and --orbits sets the span.

Rows: )" +
         c::joined(c::sample) +
         R"(, with --energy-deviation
)" + c::joined(c::deviation) +
         R"(, then the state
)" + c::joined(c::state) +
         R"(, with --exact-error
)" + c::joined(c::exact) +
         R"( and with --elements )" + c::joined(c::elements) + R"(.
The first row is the start (time 0), the others follow the sampled steps;
a row's time is its step count times the step.
The exact orbit is the Kepler orbit of the start at the row's time: with r
the computed position and r_e, v_e the exact one's, position_error_m is
|r - r_e|, radius_error_m |r| - |r_e| (positive outside), phase_error_rad
the angle in the exact orbit's plane from r_e to r (positive ahead, the way
the orbit turns) and normal_error_m the part of r - r_e along r_e x v_e
(positive on the side the angular momentum points to).
argp is measured from the ascending node, or from +x for an orbit in the
x-y plane, in [0, 2pi].
The summary's columns: )" +
         c::joined(c::result) + R"(, with
--exact-error )" +
         c::joined(c::largest_error) +
         R"( (of every step), with --elements
)" + c::joined(c::secular) +
         R"(, and last )" + c::joined(c::evaluations) + R"(. period_s is the start's period, by
which orbits are counted. The drift and the precession are secular: a and
argp (followed every step) are averaged over each whole period from the
start, which takes out their swing within an orbit, and a line fitted
through those means; the drift is the line's rise over the run's orbits,
the precession its slope per orbit. Each is empty for a run of fewer than
two whole periods, and the precession for a start whose eccentricity is
below )" +
         shortest(least_precessing_eccentricity) +
         R"( or a run whose eccentricity falls below half the start's,
where no perihelion is defined; standard error says why.
force_evaluations counts every evaluation of the force: a fixed-step
method's forces a step times the steps, and one more before the first step
for a method that reuses its last (leapfrog, yoshida4, wisdom-holman);
gauss-radau15's every corrector round and rejected step too.
Numbers are in SI units with 17 significant digits, so they read back to the
bit. With the defaults, --summary is helioloop's own run.

On a terminal, a run that takes longer than about two seconds shows its
progress on standard error. An orbit that becomes unbound (energy 0 or
more) is said there once, and the run goes on.

Exit status: 0 when the CSV was written, )" +
         std::to_string(out_of_memory_status) + " when memory ran out, " + std::to_string(usage_status) +
         R"( for a bad
argument, )" +
         std::to_string(not_finite_status) +
         R"( when the state became non-finite (the step and the quantity
said on standard error, no row of it written), )" +
         std::to_string(Output::failure_status) + R"( when writing failed (one
line on standard error says why).
)";
}

// Built on the first call and kept until the program ends, so the reference that orbit_help hands
// out into it stays valid. Waiting for a call also lets default_step and default_years be
// initialised before the help reads them.
const Command& command() {
  static const Command c{program, help_text()};
  return c;
}

// The steps for which the span would be counted, or the span for the step:
// 0.1% inside the limit, which the clock's rounding (2^-22 of the span at
// most, summed over 2^31 steps) cannot cross, rounded to three digits away
// from it.
std::string three_digits(double value, bool up) {
  // The place value of the third significant digit: for 1234.5 the logarithm's floor is 3, so the
  // unit is 10^(3-2) = 10, and the result is 1240 upwards or 1230 downwards.
  const double unit = std::pow(10.0, std::floor(std::log10(value)) - 2);
  // Rounding to nearest could land on the refused side of the limit, so the caller names the
  // direction. Fifteen digits in the output hide the binary rounding of a product with a unit such
  // as 0.01, which no double holds exactly.
  const double rounded = (up ? std::ceil(value / unit) : std::floor(value / unit)) * unit;
  // Among the subnormals, where a power of ten is no double.
  return formatted("%.15g", std::isnormal(unit) && std::isnormal(rounded) ? rounded : value);
}

// The span's option as given, and the seconds it gives.
struct Texts {
  // Empty where the option was not given, which is how the later checks tell a default from a
  // value the user typed, even if the two are equal.
  std::optional<std::string_view> step, years, days, seconds, orbits, every, tolerance;
  RunTexts run;
};

// The defaults describe one and the same span three ways, so a line without a span option still
// yields a message that can name an option and a value. Option and text are kept for refuse_steps,
// which quotes them back as given.
struct Span {
  std::string option = "--years";
  std::string text = default_years;
  double seconds = programs::simulator.span;
  double per_unit = duration;  // s in one of the option's units; 0 for --orbits
};

// Reads the central mass and the start from the settings for --orbits, so set_run must have filled
// them in before this is called.
Span span_of(const CommandLine& line, const Texts& t, const RunSettings& settings) {
  at_most_one(
      line,
      {given("--years", t.years), given("--days", t.days), given("--seconds", t.seconds), given("--orbits", t.orbits)},
      "the span");
  // Pairs each decimal option with its length in seconds: --days 1.5 becomes 1.5 * 86400 = 129600
  // s. --orbits stays out of the table because its unit depends on the start and its value must be
  // whole.
  const std::pair<const char*, std::pair<const std::optional<std::string_view>*, double>> decimals[] = {
      {"--years", {&t.years, duration}}, {"--days", {&t.days, seconds_per_day}}, {"--seconds", {&t.seconds, 1}}};
  Span span;
  for (const auto& [option, text_and_unit] : decimals) {
    const auto& [text, unit] = text_and_unit;
    if (*text) {
      const double value = option_number(line, option, **text, not_negative, "the span must be 0 or more");
      span = {option, std::string{**text}, value * unit, unit};
    }
  }
  if (t.orbits) {
    const std::optional<std::int64_t> n = whole_number<std::int64_t>(*t.orbits);
    if (!n || *n < 0) {
      line.refuse_value("--orbits", *t.orbits, "N is a whole number of periods, 0 or more");
    }
    // An unbound start is refused even for --orbits 0, since the period is checked whatever the
    // count.
    const double period = elements_of(G * settings.central_mass, settings.start).period;
    if (!std::isfinite(period)) {
      line.refuse_value("--orbits", *t.orbits, "the start's orbit is unbound, so it has no period");
    }
    // The zero unit tells refuse_steps to suggest no other span: a rounded number of days or years
    // makes sense there, a fraction of an orbit would not be accepted.
    span = {"--orbits", std::string{*t.orbits}, static_cast<double>(*n) * period, 0};
  }
  // A finite number of units can still overflow in the product: --days 1e304 times 86400 is beyond
  // the largest double, about 1.8e308.
  if (!std::isfinite(span.seconds)) {
    line.refuse(span.option + " " + quote(span.text) + ": the span in seconds is not finite (beyond a double)");
  }
  return span;
}

// Ends in line.refuse and never returns. The message offers values that would pass: a longer step
// for this span and, where the span has a fixed unit, a shorter span for this step.
[[noreturn]] void refuse_steps(const CommandLine& line, const Texts& t, const Span& span, double dt) {
  // One less than the most steps a run may take, which leaves room for the step past the span that
  // ends a run.
  const auto limit = static_cast<double>(most_steps - 1);
  // The step rounds up and the span below rounds down, each away from the limit. If span over
  // limit is 2.3456 s, the margin makes it 2.3479 and the message says 2.35.
  std::string instead = "--step " + three_digits(span.seconds / limit * 1.001, true) + " or more";
  if (span.per_unit > 0) {
    instead += ", or " + span.option + " " + three_digits(dt * limit / span.per_unit * 0.999, false) + " or less,";
  }
  // Without --step, value_or yields a view into the temporary string from number(), which lives
  // until the end of this statement; storing that view for later would leave it dangling.
  line.refuse("--step " + quote(t.step.value_or(number(default_step))) + " " + span.option + " " + quote(span.text) +
              ": more than " + std::to_string(most_steps) + " steps, which the run's 32-bit counter cannot count; " +
              instead + " would be accepted");
}

}  // namespace

const std::string& orbit_help() { return command().help; }

OrbitRequest orbit_request(int argc, char** argv) {
  CommandLine line{command(), argc, argv};
  OrbitRequest request{};
  request.settings = programs::simulator;
  // The last of a repeated option counts: numbers are read once all are in.
  Texts t;
  // Maps an option to the Texts member that receives its value. An option added here is accepted
  // by the loop below at once, but has no effect until the second pass reads its member.
  const std::pair<const char*, std::optional<std::string_view> Texts::*> valued[] = {
      {"--step", &Texts::step},           {"--years", &Texts::years},   {"--days", &Texts::days},
      {"--seconds", &Texts::seconds},     {"--orbits", &Texts::orbits}, {"--every", &Texts::every},
      {"--tolerance", &Texts::tolerance},
  };
  const std::pair<const char*, bool OrbitRequest::*> flags[] = {
      {"--energy-deviation", &OrbitRequest::energy_deviation},
      {"--exact-error", &OrbitRequest::exact_error},
      {"--elements", &OrbitRequest::elements},
      {"--summary", &OrbitRequest::summary},
      {"--quiet", &OrbitRequest::quiet},
  };
  // An empty name marks the end of the line. The shared run options are tried first, then both
  // tables; a name none of them claims is refused, with --output handled apart because its value
  // goes straight into the request.
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    bool known = take_run_option(line, name, t.run);
    for (const auto& [option, field] : valued) {
      if (name == option) {
        t.*field = line.value();
        known = true;
      }
    }
    for (const auto& [option, field] : flags) {
      if (name == option) {
        line.no_value();
        request.*field = true;
        known = true;
      }
    }
    if (name == "--output") {
      request.output = line.file_name();
    } else if (!known) {
      line.refuse_unknown();
    }
  }
  RunSettings& settings = request.settings;
  if (t.step) {
    settings.dt = option_number(line, "--step", *t.step, positive, "the step must be greater than 0");
  }
  // Left empty when not given, so that the request can tell a chosen spacing from the default one,
  // and so that the --summary check below refuses only a spacing the user asked for.
  if (t.every) {
    const std::optional<std::int64_t> every = whole_number<std::int64_t>(*t.every);
    if (!every || *every < 1) {
      line.refuse_value("--every", *t.every, "N is a whole number of steps, 1 or more");
    }
    request.every = every;
  }
  if (request.summary && request.every) {
    line.refuse("--every spaces rows, and --summary writes none");
  }
  if (request.summary && request.energy_deviation) {
    line.refuse("--energy-deviation adds columns to rows, and --summary writes none");
  }
  // Fills the settings from the run options and sets request.own for a method that has a run of
  // its own; the checks on --tolerance, --form and the first step depend on it and must stay
  // below.
  set_run(line, t.run, settings, &request.own);
  const bool adaptive = request.own == OwnRun::gauss_radau15;
  // Tested before the number is read, so a fixed-step method is told that the option does not
  // apply rather than that its value is bad.
  if (t.tolerance && !adaptive) {
    line.refuse("--tolerance sets gauss-radau15's step control; the fixed-step methods' error is set by --step");
  }
  if (t.tolerance) {
    request.tolerance =
        option_number(line, "--tolerance", *t.tolerance, positive, "the tolerance must be greater than 0");
  }
  // The message dereferences t.run.method, so it relies on own being set only when a method was
  // named.
  if (request.own && t.run.form) {
    line.refuse("--form sets a fixed-step method's velocity update; " + std::string{*t.run.method} + " has its own");
  }
  // Passed on only when typed: settings.dt otherwise still holds the simulator's fixed step, which
  // is not gauss-radau15's default first step.
  if (adaptive && t.step) {
    request.first_step = settings.dt;
  }
  const Span span = span_of(line, t, settings);
  settings.span = span.seconds;
  // gauss-radau15's steps are its own: it ends at the span exactly.
  if (!adaptive) {
    // An empty result means the step count is beyond the limit.
    const std::optional<std::int64_t> steps = run_steps(settings.dt, span.seconds);
    if (!steps) {
      refuse_steps(line, t, span, settings.dt);
    }
    request.steps = *steps;
  }
  const double gm = G * settings.central_mass;
  // ExactOrbit's constructor takes the value of the same from_start call without testing it, so
  // this check is what keeps a start without an exact orbit from reaching it.
  if (request.exact_error) {
    if (const auto orbit = KeplerOrbit::from_start(gm, settings.start); !orbit.ok()) {
      line.refuse("--exact-error: the start has no exact orbit to hold the run to: " + orbit.error());
    }
  }
  // Rows with --elements are still allowed for an unbound start; it is the summary's drift and
  // precession that need a finite period to average over.
  if (request.elements && request.summary && !std::isfinite(elements_of(gm, settings.start).period)) {
    line.refuse(
        "--elements with --summary: the start's orbit is unbound, so it has no period to count the "
        "precession by");
  }
  return request;
}

}  // namespace helioloop::tools
