// helioloop-orbit: the programs' run loop with the user's step, span, method,
// velocity form and start, as CSV. Rows sampled from the steps, or with
// --summary the run's result in one row; one table with one header row
// either way.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_line.hpp"
#include "commands/formatted.hpp"
#include "commands/progress.hpp"
#include "commands/run_steps.hpp"
#include "commands/table_output.hpp"
#include "commands/whole_number.hpp"
#include "dynamics/bodies.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "dynamics/starts.hpp"
#include "kepler/elements.hpp"
#include "kepler/kepler.hpp"
#include "process/ending.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"
#include "reports/programs.hpp"

namespace {

using helioloop::State;
using helioloop::StepState;
using helioloop::Vect3d;
using helioloop::tools::CommandLine;
using helioloop::tools::formatted;
using helioloop::tools::quote;

constexpr const char* program = "helioloop-orbit";
constexpr double seconds_per_day = 86400;
constexpr int not_finite_status = 3;

std::string number(double value) { return formatted("%.17g", value); }

const double default_step = helioloop::programs::simulator.dt;

std::string joined(std::string_view separator, auto names) {
  std::string all;
  for (const std::string_view name : names) {
    all += all.empty() ? "" : separator;
    all += name;
  }
  return all;
}

std::vector<std::string_view> method_list() {
  std::vector<std::string_view> names;
  for (const helioloop::MethodName& m : helioloop::method_names) {
    names.emplace_back(m.name);
  }
  return names;
}

std::vector<std::string_view> body_list() {
  std::vector<std::string_view> names;
  for (const helioloop::KnownBody& b : helioloop::bodies()) {
    names.emplace_back(b.name);
  }
  return names;
}

const std::string help_text = R"(Usage: helioloop-orbit [OPTION]...
Integrate a two-body orbit (by default the Earth's around the Sun) with a
fixed step and write the run as CSV: the start, a row every N steps and one
for the last step, or the result.

  --step SECONDS          the step, a number > 0 (default )" +
                              number(default_step) + R"()
  --years Y               the span in Julian years, fractions allowed, >= 0
                          (default 1); the run ends with the first step past it
  --method )" + joined("|", method_list()) +
                              R"(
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
  --central-mass KG       the central body's mass (default 1.9885e30)
  --gm M3_S2              or its gravitational parameter G times its mass,
                          the mass then GM/G with G = 6.6743e-11
  --body-mass KG          the orbiting body's mass, for the energy (default
                          5.9722e24, or the mass of the --body)
  --every N               a row every N steps (default: about one a day)
  --energy-deviation      two more columns: (E - E0)/|E0| and the same in
                          percent, E0 the energy at the start
  --exact-error           three more columns: the position's distance from
                          the exact Kepler orbit of the start at that time,
                          and its parts along the exact velocity and along
                          the exact radius (m); with --summary the largest
  --elements              three more columns: the computed state's
                          semi-major axis, eccentricity and argument of
                          perihelion; with --summary the drift and the
                          precession instead
  --summary               one row instead: iterations, the six extremes and
                          the relative energy error in percent
  --quiet                 no progress on a terminal
  --output FILE           write to FILE instead of standard output ('-'),
                          replacing it only once the CSV is whole
  --help                  show this help and exit
  --version               show the version and exit

At most one of --body, --aphelion and --perihelion, --semi-major-axis and
--eccentricity, and --state sets the start, and at most one of
--central-mass and --gm the central body.

Rows: time_days,radius_m,speed_m_s,energy_J, the two deviation columns where
asked, then the state x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s, then where asked
position_error_m,along_track_error_m,radial_error_m and a_m,e,argp_rad; the
first row is the start (time 0), the others follow the sampled steps.
argp is measured from the ascending node, or from +x for an orbit in the
x-y plane, in [0, 2pi].
The summary's columns: iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,
mine_J,energy_error_percent, with --exact-error largest_position_error_m (of
every step), with --elements semi_major_axis_drift_m (a at the last step
minus a at the start) and perihelion_precession_rad_per_orbit (the turn of
argp from the start to the last step, followed a day at a time, divided by
the orbits made: the time over the start's period).
Numbers are in SI units with 17 significant digits, so they read back to the
bit. With the defaults, --summary is helioloop's own run.

On a terminal, a run that takes longer than about two seconds shows its
progress on standard error. An orbit that becomes unbound (energy 0 or
more) is said there once, and the run goes on.

Exit status: 0 when the CSV was written, 1 when memory ran out, 2 for a bad
argument, 3 when the state became non-finite (the step and the quantity
said on standard error, no row of it written), 101 when writing failed (one
line on standard error says why).
)";

struct Request {
  helioloop::RunSettings settings = helioloop::programs::simulator;
  std::int64_t steps = 0;
  std::optional<std::int64_t> every;
  bool energy_deviation = false;
  bool exact_error = false;
  bool elements = false;
  bool summary = false;
  bool quiet = false;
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

// A number from its option's text where ok(value), else refused with why.
template <typename Ok>
double number_of(const CommandLine& line, std::string_view option, std::string_view text, Ok ok, std::string_view why) {
  using Kind = helioloop::tools::Decimal::Kind;
  const helioloop::tools::Decimal number = helioloop::tools::decimal(text);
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
    const helioloop::tools::Decimal d = helioloop::tools::decimal(part);
    if (d.kind != helioloop::tools::Decimal::Kind::number) {
      line.refuse_value("--state", text,
                        std::string{"its "} + names[i] + ", " + quote(part) + ", is no decimal number within a double");
    }
    v[i] = d.value;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
}

struct Texts {
  std::optional<std::string_view> step, years, every, method, form;
  std::optional<std::string_view> body, aphelion, perihelion, axis, eccentricity, state;
  std::optional<std::string_view> central_mass, gm, body_mass;
};

std::string given(std::string_view option, const std::optional<std::string_view>& text) {
  return text ? std::string{option} + " " + quote(*text) : std::string{};
}

// The start and the masses from their options, each checked.
void set_start(const CommandLine& line, const Texts& t, helioloop::RunSettings& settings) {
  using helioloop::G;
  const std::string groups[] = {
      t.body ? "--body" : "",
      t.aphelion || t.perihelion ? "--aphelion and --perihelion" : "",
      t.axis || t.eccentricity ? "--semi-major-axis and --eccentricity" : "",
      t.state ? "--state" : "",
  };
  std::vector<std::string> set;
  for (const std::string& g : groups) {
    if (!g.empty()) {
      set.push_back(g);
    }
  }
  if (set.size() > 1) {
    line.refuse(set[0] + " and " + set[1] + " both set the start: give one");
  }
  if (t.central_mass && t.gm) {
    line.refuse("--central-mass and --gm both set the central body: give one");
  }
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
    line.refuse(option + ": G times the mass comes out as " + helioloop::shortest(gm) +
                " m^3/s^2, too small for a double to carry");
  }

  std::string start_options;
  if (t.body) {
    const helioloop::Checked<helioloop::KnownBody> body = helioloop::body_named(*t.body);
    if (!body.ok()) {
      line.refuse_value("--body", *t.body, "no such body; known: " + joined(", ", body_list()));
    }
    settings.orbiting_mass = body.value().mass;
    const auto start =
        helioloop::start_from_apsides(G, settings.central_mass, body.value().aphelion, body.value().perihelion);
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
    const auto start = helioloop::start_from_apsides(G, settings.central_mass, aphelion, perihelion);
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
    const auto start = helioloop::start_from_axis(G, settings.central_mass, a, e);
    if (!start.ok()) {
      line.refuse(start_options + ": " + start.error());
    }
    settings.start = start.value();
  } else if (t.state) {
    const auto start = helioloop::checked_start(state_of(line, *t.state));
    if (!start.ok()) {
      line.refuse_value("--state", *t.state, start.error());
    }
    settings.start = start.value();
    start_options = given("--state", t.state);
  }
  if (t.body_mass) {
    settings.orbiting_mass = number_of(line, "--body-mass", *t.body_mass, positive, mass_why);
  }

  // What the first row would show must be numbers a double holds.
  const double r = settings.start.pos.mag();
  const double v = settings.start.vel.mag();
  const double e = helioloop::start_energy(settings);
  const char* bad = !(std::isfinite(r) && r > 0) ? "radius" : !std::isfinite(v) ? "speed" : nullptr;
  if (bad != nullptr) {
    line.refuse(start_options + ": the start's " + bad + " comes out as " + helioloop::shortest(bad[0] == 'r' ? r : v) +
                ", beyond the range of a double");
  }
  if (!std::isnormal(e)) {
    std::string options = start_options;
    for (const std::string& o :
         {given("--central-mass", t.central_mass), given("--gm", t.gm), given("--body-mass", t.body_mass)}) {
      options += !o.empty() && !options.empty() ? " " : "";
      options += o;
    }
    line.refuse((options.empty() ? std::string{"the start"} : options) + ": the start's energy comes out as " +
                helioloop::shortest(e) + " J, beyond the range of a double's normal numbers");
  }
}

Request parse(int argc, char** argv) {
  CommandLine line{command, argc, argv};
  Request request;
  // The last of a repeated option counts: numbers are read once all are in.
  Texts t;
  const std::pair<const char*, std::optional<std::string_view> Texts::*> valued[] = {
      {"--step", &Texts::step},
      {"--years", &Texts::years},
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
  const std::pair<const char*, bool Request::*> flags[] = {
      {"--energy-deviation", &Request::energy_deviation},
      {"--exact-error", &Request::exact_error},
      {"--elements", &Request::elements},
      {"--summary", &Request::summary},
      {"--quiet", &Request::quiet},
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
  if (t.method) {
    bool found = false;
    for (const helioloop::MethodName& m : helioloop::method_names) {
      if (*t.method == m.name) {
        request.settings.method = m.method;
        found = true;
      }
    }
    if (!found) {
      line.refuse_value("--method", *t.method, "the method is one of " + joined(", ", method_list()));
    }
  }
  if (t.form == "stepwise") {
    request.settings.form = helioloop::VelocityUpdate::stepwise;
  } else if (t.form && t.form != "folded") {
    line.refuse_value("--form", *t.form, "the form is folded or stepwise");
  }
  if (t.step) {
    request.settings.dt = number_of(line, "--step", *t.step, positive, "the step must be greater than 0");
  }
  double years = 1;
  if (t.years) {
    years = number_of(
        line, "--years", *t.years, [](double v) { return v >= 0; }, "the span must be 0 or more");
  }
  if (t.every) {
    const std::optional<std::int64_t> every = helioloop::tools::whole_number<std::int64_t>(*t.every);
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
  const double span = years * helioloop::duration;
  request.settings.span = span;
  const std::optional<std::int64_t> steps =
      std::isfinite(span) ? helioloop::tools::run_steps(request.settings.dt, span) : std::nullopt;
  if (!steps) {
    line.refuse("--step " + quote(t.step.value_or(number(default_step))) + " --years " + quote(t.years.value_or("1")) +
                ": more than " + std::to_string(helioloop::tools::most_steps) +
                " steps, which the run's 32-bit counter cannot count; " + accepted_instead(request.settings.dt, span) +
                " accepted");
  }
  request.steps = *steps;
  set_start(line, t, request.settings);
  const double gm = helioloop::G * request.settings.central_mass;
  if (request.exact_error) {
    if (const auto orbit = helioloop::KeplerOrbit::from_start(gm, request.settings.start); !orbit.ok()) {
      line.refuse("--exact-error: the start has no exact orbit to hold the run to: " + orbit.error());
    }
  }
  if (request.elements && request.summary &&
      !std::isfinite(helioloop::elements_of(gm, request.settings.start).period)) {
    line.refuse(
        "--elements with --summary: the start's orbit is unbound, so it has no period to count the "
        "precession by");
  }
  return request;
}

double dot(const Vect3d& a, const Vect3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vect3d minus(const Vect3d& a, const Vect3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The position's distance from the exact orbit's at the same time, and its
// parts along the exact velocity (ahead is positive) and the exact radius
// (outside is positive).
struct PositionError {
  double total, along_track, radial;
};

class Exact {
 public:
  Exact(double gm, const State& start) : start_{start}, orbit_{helioloop::KeplerOrbit::from_start(gm, start).value()} {}

  [[nodiscard]] PositionError at(const StepState& s) const {
    // The exact orbit is the start's: at time 0 it is the start itself.
    const State exact = s.time == 0 ? start_ : orbit_.at(s.time);
    const Vect3d d = minus(s.pos, exact.pos);
    return {d.mag(), dot(d, exact.vel) / exact.vel.mag(), dot(d, exact.pos) / exact.pos.mag()};
  }

 private:
  State start_;
  helioloop::KeplerOrbit orbit_;
};

// The first of a step's figures that is not finite, by its column's name.
const char* not_finite(const StepState& s) {
  const std::pair<const char*, double> figures[] = {
      {"x_m", s.pos.x},    {"y_m", s.pos.y},  {"z_m", s.pos.z},   {"vx_m_s", s.vel.x}, {"vy_m_s", s.vel.y},
      {"vz_m_s", s.vel.z}, {"radius_m", s.r}, {"speed_m_s", s.v}, {"energy_J", s.e},
  };
  // Any infinity or NaN makes the sum of the zeros NaN: one test a step.
  double zeros = 0;
  for (const auto& figure : figures) {
    zeros += figure.second * 0;
  }
  if (zeros == 0) {
    return nullptr;
  }
  for (const auto& [name, value] : figures) {
    if (!std::isfinite(value)) {
      return name;
    }
  }
  return nullptr;
}

std::string when(std::int64_t step, double time) {
  return "step " + std::to_string(step) + " (day " + formatted("%.6g", time / seconds_per_day) + ")";
}

// The extremes met after each step, as the run's trackers keep them but from
// no start value: a figure printed is always one met.
struct Extremes {
  double maxr = NAN, minr = NAN, maxv = NAN, minv = NAN, maxe = NAN, mine = NAN;

  // The samples are finite; a NaN tracker has seen none yet. Comparisons
  // rather than std::fmax, which is a library call.
  static double larger(double tracker, double sample) {
    return sample > tracker || std::isnan(tracker) ? sample : tracker;
  }
  static double smaller(double tracker, double sample) {
    return sample < tracker || std::isnan(tracker) ? sample : tracker;
  }

  void add(const StepState& s) {
    maxr = larger(maxr, s.r);
    minr = smaller(minr, s.r);
    maxv = larger(maxv, s.v);
    minv = smaller(minv, s.v);
    maxe = larger(maxe, s.e);
    mine = smaller(mine, s.e);
  }
};

// Watches every step: ends the run on a figure that is not finite, says
// once that the orbit is unbound, and writes the sampled rows or gathers the
// summary.
class Watch {
 public:
  Watch(const Request& request, helioloop::Output& out, std::int64_t every)
      : request_{request},
        out_{out},
        every_{every},
        gm_{helioloop::G * request.settings.central_mass},
        start_energy_{helioloop::start_energy(request.settings)},
        progress_{program, request.steps, !request.quiet && helioloop::tools::Progress::on_terminal()},
        unbound_said_{start_energy_ >= 0} {
    if (request.exact_error) {
      exact_.emplace(gm_, request.settings.start);
    }
    start_elements_ = helioloop::elements_of(gm_, request.settings.start);
    argp_ = start_elements_.argp;
    if (unbound_said_) {
      helioloop::tell(std::string{program} + ": the start is unbound: its energy, " +
                      helioloop::shortest(start_energy_) + " J, is 0 or more; the run goes on");
    }
  }

  void start() {
    const State& s = request_.settings.start;
    write(StepState{0, s.pos.mag(), s.vel.mag(), start_energy_, s.pos.sumsq(), s.pos, s.vel});
  }

  bool operator()(const StepState& state) {
    ++step_;
    progress_.at(step_);
    if (const char* bad = not_finite(state); bad != nullptr) {
      failure_ = when(step_, state.time) + " leaves " + bad + " at " +
                 helioloop::shortest(bad[0] == 'e'   ? state.e
                                     : bad[0] == 'r' ? state.r
                                     : bad[0] == 's' ? state.v
                                                     : component(state, bad)) +
                 ": the run is stopped there, with no row for that step";
      progress_.clear();
      return false;
    }
    if (!unbound_said_ && state.e >= 0) {
      unbound_said_ = true;
      progress_.clear();
      helioloop::tell(std::string{program} + ": " + when(step_, state.time) +
                      " leaves the orbit unbound: its energy, " + helioloop::shortest(state.e) +
                      " J, is 0 or more; the run goes on");
    }
    last_ = state;
    if (request_.summary) {
      extremes_.add(state);
      if (exact_) {
        largest_error_ = std::fmax(largest_error_, exact_->at(state).total);
      }
      if (request_.elements && step_ % every_ == 0) {
        follow_argp(state);
      }
    } else {
      last_written_ = step_ % every_ == 0;
      if (last_written_) {
        write(state);
      }
    }
    return true;
  }

  // Why the run was ended early, or empty.
  [[nodiscard]] const std::string& failure() const { return failure_; }

  void finish(const helioloop::RunResult& r) {
    progress_.clear();
    if (!request_.summary) {
      if (!last_written_) {
        write(last_);
      }
      return;
    }
    const Extremes& x = extremes_;
    const helioloop::RunResult met{x.maxr, x.minr, x.maxv, x.minv, x.maxe, x.mine, r.iterations};
    std::string row = std::to_string(r.iterations);
    std::vector<double> figures{x.maxr, x.minr, x.maxv, x.minv, x.maxe, x.mine, helioloop::relative_energy_error(met)};
    if (exact_) {
      figures.push_back(largest_error_);
    }
    if (request_.elements) {
      if (step_ % every_ != 0) {
        follow_argp(last_);
      }
      const double drift = helioloop::elements_of(gm_, State{last_.pos, last_.vel}).a - start_elements_.a;
      const double orbits = last_.time / start_elements_.period;
      figures.push_back(drift);
      figures.push_back(turned_ / orbits);
    }
    for (const double v : figures) {
      row += ',';
      row += number(v);
    }
    out_.line(row);
  }

 private:
  static double component(const StepState& s, const char* name) {
    const std::string_view n = name;
    const Vect3d& v = n[0] == 'v' ? s.vel : s.pos;
    const char axis = n[0] == 'v' ? n[1] : n[0];
    return axis == 'x' ? v.x : axis == 'y' ? v.y : v.z;
  }

  // argp's turn since the start, each change taken as the nearest angle.
  void follow_argp(const StepState& s) {
    const double argp = helioloop::elements_of(gm_, State{s.pos, s.vel}).argp;
    constexpr double turn = 2 * std::numbers::pi;
    const double change = argp - argp_;
    turned_ += change - turn * std::nearbyint(change / turn);
    argp_ = argp;
  }

  void write(const StepState& state) {
    std::string row = formatted("%.17g,%.17g,%.17g,%.17g", state.time / seconds_per_day, state.r, state.v, state.e);
    if (request_.energy_deviation) {
      const double relative = (state.e - start_energy_) / std::fabs(start_energy_);
      row += formatted(",%.17g,%.17g", relative, relative * 100);
    }
    row += formatted(",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", state.pos.x, state.pos.y, state.pos.z, state.vel.x,
                     state.vel.y, state.vel.z);
    if (exact_) {
      const PositionError d = exact_->at(state);
      row += formatted(",%.17g,%.17g,%.17g", d.total, d.along_track, d.radial);
    }
    if (request_.elements) {
      const helioloop::Elements el = helioloop::elements_of(gm_, State{state.pos, state.vel});
      row += formatted(",%.17g,%.17g,%.17g", el.a, el.e, el.argp);
    }
    row += '\n';
    out_.write(row);
  }

  const Request& request_;
  helioloop::Output& out_;
  std::int64_t every_;
  double gm_;
  double start_energy_;
  helioloop::tools::Progress progress_;
  bool unbound_said_;
  std::optional<Exact> exact_;
  helioloop::Elements start_elements_{};
  std::int64_t step_ = 0;
  StepState last_{};
  bool last_written_ = false;
  Extremes extremes_;
  double largest_error_ = 0;
  double argp_ = 0;
  double turned_ = 0;
  std::string failure_;
};

std::string header(const Request& request) {
  std::string h;
  if (request.summary) {
    h = "iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J,energy_error_percent";
    h += request.exact_error ? ",largest_position_error_m" : "";
    h += request.elements ? ",semi_major_axis_drift_m,perihelion_precession_rad_per_orbit" : "";
    return h;
  }
  h = "time_days,radius_m,speed_m_s,energy_J";
  h += request.energy_deviation ? ",energy_deviation_relative,energy_deviation_percent" : "";
  h += ",x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s";
  h += request.exact_error ? ",position_error_m,along_track_error_m,radial_error_m" : "";
  h += request.elements ? ",a_m,e,argp_rad" : "";
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  helioloop::start_up(program);
  const Request request = parse(argc, argv);
  // The steps nearest to a day, 1 or more; past the run's steps, one row.
  const std::int64_t daily = std::max(
      std::int64_t{1}, static_cast<std::int64_t>(std::llround(std::fmin(
                           seconds_per_day / request.settings.dt, static_cast<double>(helioloop::tools::most_steps)))));
  helioloop::tools::TableOutput table{program, request.output};
  helioloop::Output& out = table.out();
  // The header before the run, so that a lost output is told at once.
  out.line(header(request));
  out.flush();
  Watch watch{request, out, request.every.value_or(daily)};
  if (!request.summary) {
    watch.start();
  }
  const helioloop::RunResult result = helioloop::run_orbit(request.settings, watch);
  if (!watch.failure().empty()) {
    // The rows before it are the run's and go out; an --output file is not
    // replaced by a failed run.
    out.flush();
    helioloop::tell(std::string{program} + ": " + watch.failure());
    helioloop::end_failed(not_finite_status);
  }
  watch.finish(result);
  table.finish();
  return 0;
}
