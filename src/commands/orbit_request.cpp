#include "commands/orbit_request.hpp"

#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command_line.hpp"
#include "commands/formatted.hpp"
#include "commands/orbit_columns.hpp"
#include "commands/orbit_measures.hpp"
#include "commands/run_steps.hpp"
#include "commands/whole_number.hpp"
#include "dynamics/bodies.hpp"
#include "dynamics/starts.hpp"
#include "dynamics/wide_range.hpp"
#include "kepler/elements.hpp"
#include "kepler/kepler.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"
#include "reports/programs.hpp"

namespace helioloop::tools {

namespace {

constexpr const char* program = "helioloop-orbit";
constexpr double seconds_per_day = 86400;

std::string number(double value) { return formatted("%.17g", value); }

// A constant as the help shows it: its shortest digits, "1.9885e30".
std::string plain(double value) {
  std::string text = shortest(value);
  if (const std::size_t plus = text.find("e+"); plus != std::string::npos) {
    text.erase(plus + 1, 1);
  }
  return text;
}

const double default_step = programs::simulator.dt;

std::string joined(std::string_view separator, const auto& names) {
  std::string all;
  for (const std::string_view name : names) {
    all += all.empty() ? "" : separator;
    all += name;
  }
  return all;
}

std::vector<std::string_view> method_list() {
  std::vector<std::string_view> names;
  for (const MethodName& m : method_names) {
    names.emplace_back(m.name);
  }
  return names;
}

std::vector<std::string_view> body_list() {
  std::vector<std::string_view> names;
  for (const KnownBody& b : bodies()) {
    names.emplace_back(b.name);
  }
  return names;
}

std::string help_text() {
  namespace c = orbit_columns;
  return R"(Usage: helioloop-orbit [OPTION]...
Integrate an orbit around a fixed central body (by default the Earth's
around the Sun) with a fixed step and write the run as CSV: the start, a
row every N steps and one for the last step, or the result. The centre does
not move and the orbiting body's mass enters only the energy: this is the
programs' model, not the two-body problem.

  --step SECONDS          the step, a number > 0 (default )" +
         number(default_step) + R"()
  --years Y               the span in Julian years, fractions allowed, >= 0
                          (default 1); the run ends with the first step past it
  --days D                or the span in days of 86400 s
  --seconds S             or in seconds
  --orbits N              or N whole periods of the start's orbit
  --method )" +
         joined("|", method_list()) + R"(
                          semi-implicit Euler (the programs' step, default),
                          explicit Euler, the kick-drift-kick leapfrog, the
                          classical Runge-Kutta of order 4, or Yoshida's
                          fourth-order symplectic triple jump of leapfrogs
  --form folded|stepwise  the velocity update as helioloop (default) or as
                          helioloop-energy and helioloop-baseline evaluate it
  --body NAME             start at the aphelion of one of )" +
         joined(", ", body_list()) + R"(, with its mass
  --aphelion M            with --perihelion: the orbit's apsides in m, the
                          run starting at aphelion on +x, moving along +y
  --perihelion M          with --aphelion, at most the aphelion
  --semi-major-axis M     with --eccentricity: the orbit's a in m, the run
                          starting at aphelion, a(1 + E)
  --eccentricity E        with --semi-major-axis: 0 <= E < 1
  --state X,Y,Z,VX,VY,VZ  the start's position (m) and velocity (m/s)
                          relative to the central body
  --central-mass KG       the central body's mass (default )" +
         plain(sunmass) + R"()
  --gm M3_S2              or its gravitational parameter G times its mass,
                          the mass then GM/G with G = )" +
         plain(G) + R"(
  --body-mass KG          the orbiting body's mass, for the energy (default
                          )" + plain(earthmass) +
         R"(, or the mass of the --body)
  --every N               a row every N steps (default: about one a day)
  --energy-deviation      two more columns: (E - E0)/|E0| and the same in
                          percent, E0 the energy at the start
  --exact-error           four more columns: the position against the exact
                          orbit of the start at the same time; with --summary
                          the largest distance
  --elements              three more columns: the computed state's
                          semi-major axis, eccentricity and argument of
                          perihelion; with --summary the start's period and
                          the secular drift and precession instead
  --summary               one row instead: iterations, the six extremes and
                          the relative energy error in percent
  --quiet                 no progress on a terminal
  --output FILE           write to FILE instead of standard output ('-'),
                          replacing it only once the CSV is whole
  --help                  show this help and exit
  --version               show the version and exit

At most one of --body, --aphelion and --perihelion, --semi-major-axis and
--eccentricity, and --state sets the start, at most one of --central-mass
and --gm the central body, and at most one of --years, --days, --seconds and
--orbits the span.

Rows: )" + c::joined(c::sample) +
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
--exact-error )" + c::joined(c::largest_error) +
         R"( (of every step), with --elements
)" + c::joined(c::secular) +
         R"(. period_s is the start's period, by
which orbits are counted. The drift and the precession are secular: a and
argp (followed every step) are averaged over each whole period from the
start, which takes out their swing within an orbit, and a line fitted
through those means; the drift is the line's rise over the run's orbits,
the precession its slope per orbit. Each is empty for a run of fewer than
two whole periods, and the precession for a start whose eccentricity is
below )" + plain(least_precessing_eccentricity) +
         R"( or a run whose eccentricity falls below half the start's,
where no perihelion is defined; standard error says why.
Numbers are in SI units with 17 significant digits, so they read back to the
bit. With the defaults, --summary is helioloop's own run.

On a terminal, a run that takes longer than about two seconds shows its
progress on standard error. An orbit that becomes unbound (energy 0 or
more) is said there once, and the run goes on.

Exit status: 0 when the CSV was written, )" +
         std::to_string(out_of_memory_status) + " when memory ran out, " + std::to_string(usage_status) +
         R"( for a bad
argument, )" + std::to_string(not_finite_status) +
         R"( when the state became non-finite (the step and the quantity
said on standard error, no row of it written), )" +
         std::to_string(Output::failure_status) + R"( when writing failed (one
line on standard error says why).
)";
}

const Command& command() {
  static const Command c{program, help_text()};
  return c;
}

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

// A number from its option's text where ok(value), else refused with why.
template <typename Ok>
double number_of(const CommandLine& line, std::string_view option, std::string_view text, Ok ok, std::string_view why) {
  using Kind = Decimal::Kind;
  const Decimal number = decimal(text);
  if (number.kind == Kind::number) {
    if (ok(number.value)) {
      return number.value;
    }
  } else if (number.kind != Kind::underflow || text.front() != '-') {
    line.refuse_number(option, text, number.kind);
  }
  line.refuse_value(option, text, why);
}

bool positive(double v) { return v > 0; }
bool not_negative(double v) { return v >= 0; }

// Six decimal numbers between commas.
State state_of(const CommandLine& line, std::string_view text) {
  constexpr const char* names[] = {"x", "y", "z", "vx", "vy", "vz"};
  double v[6];
  std::string_view rest = text;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t comma = rest.find(',');
    if ((comma == std::string_view::npos) != (i == 5)) {
      line.refuse_value("--state", text, "the state is six numbers X,Y,Z,VX,VY,VZ between commas");
    }
    const std::string_view part = rest.substr(0, comma);
    const Decimal d = decimal(part);
    if (d.kind != Decimal::Kind::number) {
      line.refuse_value("--state", text,
                        std::string{"its "} + names[i] + ", " + quote(part) + ", is no decimal number within a double");
    }
    v[i] = d.value;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
}

struct Texts {
  std::optional<std::string_view> step, years, days, seconds, orbits, every, method, form;
  std::optional<std::string_view> body, aphelion, perihelion, axis, eccentricity, state;
  std::optional<std::string_view> central_mass, gm, body_mass;
};

std::string given(std::string_view option, const std::optional<std::string_view>& text) {
  return text ? std::string{option} + " " + quote(*text) : std::string{};
}

// At most one of the options given: two are refused as both setting what.
void at_most_one(const CommandLine& line, std::initializer_list<std::string> groups, std::string_view what) {
  std::vector<std::string> set;
  for (const std::string& g : groups) {
    if (!g.empty()) {
      set.push_back(g);
    }
  }
  if (set.size() > 1) {
    line.refuse(set[0] + " and " + set[1] + " both set " + std::string{what} + ": give one");
  }
}

// The start and the masses from their options, each checked.
void set_start(const CommandLine& line, const Texts& t, RunSettings& settings) {
  at_most_one(line,
              {t.body ? "--body" : "", t.aphelion || t.perihelion ? "--aphelion and --perihelion" : "",
               t.axis || t.eccentricity ? "--semi-major-axis and --eccentricity" : "", t.state ? "--state" : ""},
              "the start");
  at_most_one(line, {t.central_mass ? "--central-mass" : "", t.gm ? "--gm" : ""}, "the central body");
  if (t.aphelion.has_value() != t.perihelion.has_value()) {
    line.refuse(t.aphelion ? "--aphelion needs --perihelion" : "--perihelion needs --aphelion");
  }
  if (t.axis.has_value() != t.eccentricity.has_value()) {
    line.refuse(t.axis ? "--semi-major-axis needs --eccentricity" : "--eccentricity needs --semi-major-axis");
  }

  const char* const mass_why = "the mass must be greater than 0";
  if (t.central_mass) {
    settings.central_mass = number_of(line, "--central-mass", *t.central_mass, positive, mass_why);
  }
  if (t.gm) {
    const double gm = number_of(line, "--gm", *t.gm, positive, "GM must be greater than 0");
    settings.central_mass = gm / G;
    if (!std::isfinite(settings.central_mass)) {
      line.refuse_value("--gm", *t.gm, "the mass GM/G overflows a double");
    }
  }
  if (const double gm = G * settings.central_mass; !std::isnormal(gm)) {
    const std::string option = t.gm ? given("--gm", t.gm) : given("--central-mass", t.central_mass);
    line.refuse(option + ": G times the mass comes out as " + shortest(gm) +
                " m^3/s^2, too small for a double to carry");
  }

  std::string start_options;
  if (t.body) {
    const Checked<KnownBody> body = body_named(*t.body);
    if (!body.ok()) {
      line.refuse_value("--body", *t.body, "no such body; known: " + joined(", ", body_list()));
    }
    settings.orbiting_mass = body.value().mass;
    const auto start = start_from_apsides(G, settings.central_mass, body.value().aphelion, body.value().perihelion);
    if (!start.ok()) {
      line.refuse(given("--body", t.body) + ": " + start.error());
    }
    settings.start = start.value();
    start_options = given("--body", t.body);
  } else if (t.aphelion) {
    const double aphelion = number_of(line, "--aphelion", *t.aphelion, positive, "the aphelion must be greater than 0");
    const double perihelion =
        number_of(line, "--perihelion", *t.perihelion, positive, "the perihelion must be greater than 0");
    start_options = given("--aphelion", t.aphelion) + " " + given("--perihelion", t.perihelion);
    const auto start = start_from_apsides(G, settings.central_mass, aphelion, perihelion);
    if (!start.ok()) {
      line.refuse(start_options + ": " + start.error());
    }
    settings.start = start.value();
  } else if (t.axis) {
    const double a =
        number_of(line, "--semi-major-axis", *t.axis, positive, "the semi-major axis must be greater than 0");
    const double e = number_of(
        line, "--eccentricity", *t.eccentricity, [](double v) { return v >= 0 && v < 1; },
        "the eccentricity must be 0 or more and below 1");
    start_options = given("--semi-major-axis", t.axis) + " " + given("--eccentricity", t.eccentricity);
    const auto start = start_from_axis(G, settings.central_mass, a, e);
    if (!start.ok()) {
      line.refuse(start_options + ": " + start.error());
    }
    settings.start = start.value();
  } else if (t.state) {
    const auto start = checked_start(state_of(line, *t.state));
    if (!start.ok()) {
      line.refuse_value("--state", *t.state, start.error());
    }
    settings.start = start.value();
    start_options = given("--state", t.state);
  }
  if (t.body_mass) {
    settings.orbiting_mass = number_of(line, "--body-mass", *t.body_mass, positive, mass_why);
  }

  // What the first row shows must be numbers a double holds: the figures
  // themselves, however their squares and products fall.
  const double r = wide_magnitude(settings.start.pos);
  const double v = wide_magnitude(settings.start.vel);
  const char* bad = std::isinf(r) ? "radius" : std::isinf(v) ? "speed" : nullptr;
  if (bad != nullptr) {
    line.refuse(start_options + ": the start's " + bad + " is beyond the range of a double");
  }
  if (const double e = wide_energy(r, v, settings.orbiting_mass, settings.central_mass); !std::isnormal(e)) {
    std::string options = start_options;
    for (const std::string& o :
         {given("--central-mass", t.central_mass), given("--gm", t.gm), given("--body-mass", t.body_mass)}) {
      options += !o.empty() && !options.empty() ? " " : "";
      options += o;
    }
    line.refuse((options.empty() ? std::string{"the start"} : options) + ": the start's energy, " + shortest(e) +
                " J, is " +
                (std::isinf(e) ? "beyond the range of a double" : "below the range of a double's normal numbers"));
  }
}

// The span's option as given, and the seconds it gives.
struct Span {
  std::string option = "--years";
  std::string text = "1";
  double seconds = duration;
  double per_unit = duration;  // s in one of the option's units; 0 for --orbits
};

Span span_of(const CommandLine& line, const Texts& t, const RunSettings& settings) {
  at_most_one(line,
              {given("--years", t.years), given("--days", t.days), given("--seconds", t.seconds),
               given("--orbits", t.orbits)},
              "the span");
  const std::pair<const char*, std::pair<const std::optional<std::string_view>*, double>> decimals[] = {
      {"--years", {&t.years, duration}}, {"--days", {&t.days, seconds_per_day}}, {"--seconds", {&t.seconds, 1}}};
  Span span;
  for (const auto& [option, text_and_unit] : decimals) {
    const auto& [text, unit] = text_and_unit;
    if (*text) {
      const double value = number_of(line, option, **text, not_negative, "the span must be 0 or more");
      span = {option, std::string{**text}, value * unit, unit};
    }
  }
  if (t.orbits) {
    const std::optional<std::int64_t> n = whole_number<std::int64_t>(*t.orbits);
    if (!n || *n < 0) {
      line.refuse_value("--orbits", *t.orbits, "N is a whole number of periods, 0 or more");
    }
    const double period = elements_of(G * settings.central_mass, settings.start).period;
    if (!std::isfinite(period)) {
      line.refuse_value("--orbits", *t.orbits, "the start's orbit is unbound, so it has no period");
    }
    span = {"--orbits", std::string{*t.orbits}, static_cast<double>(*n) * period, 0};
  }
  if (!std::isfinite(span.seconds)) {
    line.refuse(span.option + " " + quote(span.text) + ": the span in seconds is not finite (beyond a double)");
  }
  return span;
}

[[noreturn]] void refuse_steps(const CommandLine& line, const Texts& t, const Span& span, double dt) {
  const auto limit = static_cast<double>(most_steps - 1);
  std::string instead = "--step " + three_digits(span.seconds / limit * 1.001, true) + " or more";
  if (span.per_unit > 0) {
    instead += ", or " + span.option + " " + three_digits(dt * limit / span.per_unit * 0.999, false) + " or less,";
  }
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
  const std::pair<const char*, std::optional<std::string_view> Texts::*> valued[] = {
      {"--step", &Texts::step},
      {"--years", &Texts::years},
      {"--days", &Texts::days},
      {"--seconds", &Texts::seconds},
      {"--orbits", &Texts::orbits},
      {"--every", &Texts::every},
      {"--method", &Texts::method},
      {"--form", &Texts::form},
      {"--body", &Texts::body},
      {"--aphelion", &Texts::aphelion},
      {"--perihelion", &Texts::perihelion},
      {"--semi-major-axis", &Texts::axis},
      {"--eccentricity", &Texts::eccentricity},
      {"--state", &Texts::state},
      {"--central-mass", &Texts::central_mass},
      {"--gm", &Texts::gm},
      {"--body-mass", &Texts::body_mass},
  };
  const std::pair<const char*, bool OrbitRequest::*> flags[] = {
      {"--energy-deviation", &OrbitRequest::energy_deviation},
      {"--exact-error", &OrbitRequest::exact_error},
      {"--elements", &OrbitRequest::elements},
      {"--summary", &OrbitRequest::summary},
      {"--quiet", &OrbitRequest::quiet},
  };
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    bool known = false;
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
  if (t.method) {
    bool found = false;
    for (const MethodName& m : method_names) {
      if (*t.method == m.name) {
        settings.method = m.method;
        found = true;
      }
    }
    if (!found) {
      line.refuse_value("--method", *t.method, "the method is one of " + joined(", ", method_list()));
    }
  }
  if (t.form == "stepwise") {
    settings.form = VelocityUpdate::stepwise;
  } else if (t.form && t.form != "folded") {
    line.refuse_value("--form", *t.form, "the form is folded or stepwise");
  }
  if (t.step) {
    settings.dt = number_of(line, "--step", *t.step, positive, "the step must be greater than 0");
  }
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
  set_start(line, t, settings);
  const Span span = span_of(line, t, settings);
  settings.span = span.seconds;
  const std::optional<std::int64_t> steps = run_steps(settings.dt, span.seconds);
  if (!steps) {
    refuse_steps(line, t, span, settings.dt);
  }
  request.steps = *steps;
  const double gm = G * settings.central_mass;
  if (request.exact_error) {
    if (const auto orbit = KeplerOrbit::from_start(gm, settings.start); !orbit.ok()) {
      line.refuse("--exact-error: the start has no exact orbit to hold the run to: " + orbit.error());
    }
  }
  if (request.elements && request.summary && !std::isfinite(elements_of(gm, settings.start).period)) {
    line.refuse(
        "--elements with --summary: the start's orbit is unbound, so it has no period to count the "
        "precession by");
  }
  return request;
}

}  // namespace helioloop::tools
