/*
 * Turns the options that describe a run into checked RunSettings, and writes their help.
 * take_run_option only stores the texts; set_run reads them once they are all known, settling the
 * central mass first because the starts are computed from it, then the start, then the orbiting
 * mass, and last testing that radius, speed and energy fit a double. The refusals of CommandLine
 * must not return: the code after them goes on as if the value were good, and option_number has
 * nothing to return after one.
 */
#include "commands/run_options.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_line.hpp"
#include "dynamics/bodies.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/starts.hpp"
#include "dynamics/wide_range.hpp"

namespace helioloop::tools {

namespace {

std::string joined(std::string_view separator, const auto& names) {
  std::string all;
  for (const std::string_view name : names) {
    // An empty result marks the first name, which gets no separator before it.
    all += all.empty() ? "" : separator;
    all += name;
  }
  return all;
}

// Feeds both the help and the refusal of an unknown method, so a method added to method_names
// appears in both.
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

// Six decimal numbers between commas.
State state_of(const CommandLine& line, std::string_view text) {
  constexpr const char* names[] = {"x", "y", "z", "vx", "vy", "vz"};
  double v[6];
  std::string_view rest = text;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t comma = rest.find(',');
    // A comma must be missing at the sixth number and nowhere else: "1,2" is refused at its second
    // part, and seven numbers at the sixth, where a comma still follows.
    if ((comma == std::string_view::npos) != (i == 5)) {
      line.refuse_value("--state", text, "the state is six numbers X,Y,Z,VX,VY,VZ between commas");
    }
    const std::string_view part = rest.substr(0, comma);
    const Decimal d = decimal(part);
    // Anything but a plain number is refused, a value too small for a double included.
    if (d.kind != Decimal::Kind::number) {
      line.refuse_value("--state", text,
                        std::string{"its "} + names[i] + ", " + quote(part) + ", is no decimal number within a double");
    }
    v[i] = d.value;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
}

// A list broken after a blank to fit the help's column of text.
std::string indented(const std::string& list) {
  // With the 26 blanks of indent a line ends by column 78.
  constexpr std::size_t width = 52;
  std::string text;
  std::size_t line = 0;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find(' ', at);
    // A word takes its following blank along, and that blank counts towards the width; the last
    // word has none.
    end = end == std::string::npos ? list.size() : end + 1;
    // A word longer than the width still gets a line of its own, so the loop always moves on.
    if (line == 0 || line + (end - at) > width) {
      if (!text.empty()) {
        // The last character is the blank after the previous word, so turning it into the line
        // break leaves no blank at the line's end.
        text.back() = '\n';
      }
      text += std::string(26, ' ');
      line = 0;
    }
    text += list.substr(at, end - at);
    line += end - at;
    at = end;
  }
  return text;
}

// A constant as the help shows it: its shortest digits, "1.9885e30".
std::string plain(double value) {
  std::string text = shortest(value);
  if (const std::size_t plus = text.find("e+"); plus != std::string::npos) {
    // Drops the plus sign of a positive exponent, "1e+30" becoming "1e30"; a negative exponent
    // keeps its sign.
    text.erase(plus + 1, 1);
  }
  return text;
}

}  // namespace

// Both tests are false for a NaN, so option_number refuses one.
bool positive(double v) { return v > 0; }
bool not_negative(double v) { return v >= 0; }

// A number from its option's text where ok(value), else refused with why.
double option_number(const CommandLine& line, std::string_view option, std::string_view text, bool (*ok)(double),
                     std::string_view why) {
  using Kind = Decimal::Kind;
  const Decimal number = decimal(text);
  // A number that fails ok leaves this block and is refused below with the caller's reason.
  if (number.kind == Kind::number) {
    if (ok(number.value)) {
      return number.value;
    }
  } else if (number.kind != Kind::underflow || text.front() != '-') {
    // A negative number too small for a double, such as "-1e-400", is not refused here: its sign
    // is already wrong for the options read this way, so the reason below tells the user more than
    // the underflow would.
    line.refuse_number(option, text, number.kind);
  }
  line.refuse_value(option, text, why);
}

// The option and its quoted value for a message, or an empty string when it was not given; set_run
// and at_most_one take the empty string to mean absent.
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
    // Names the first two groups, in the order of the list, even when more are set.
    line.refuse(set[0] + " and " + set[1] + " both set " + std::string{what} + ": give one");
  }
}

// The start and the masses from their options, each checked.
void set_run(const CommandLine& line, const RunTexts& t, RunSettings& settings) {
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
  // Comparing an absent option with a text gives false, so without --form, and with "folded",
  // settings.form stays as the caller set it.
  if (t.form == "stepwise") {
    settings.form = VelocityUpdate::stepwise;
  } else if (t.form && t.form != "folded") {
    line.refuse_value("--form", *t.form, "the form is folded or stepwise");
  }
  // Either half of a pair counts as the whole pair. This comes before the tests for a missing
  // half, so --aphelion with --state is refused as a conflict, not for want of --perihelion.
  at_most_one(line,
              {t.body ? "--body" : "", t.aphelion || t.perihelion ? "--aphelion and --perihelion" : "",
               t.axis || t.eccentricity ? "--semi-major-axis and --eccentricity" : "", t.state ? "--state" : ""},
              "the start");
  at_most_one(line, {t.central_mass ? "--central-mass" : "", t.gm ? "--gm" : ""}, "the central body");
  // From here on one of the two implies the other, which lets the branches below read both after
  // testing just one.
  if (t.aphelion.has_value() != t.perihelion.has_value()) {
    line.refuse(t.aphelion ? "--aphelion needs --perihelion" : "--perihelion needs --aphelion");
  }
  if (t.axis.has_value() != t.eccentricity.has_value()) {
    line.refuse(t.axis ? "--semi-major-axis needs --eccentricity" : "--eccentricity needs --semi-major-axis");
  }

  const char* const mass_why = "the mass must be greater than 0";
  if (t.central_mass) {
    settings.central_mass = option_number(line, "--central-mass", *t.central_mass, positive, mass_why);
  }
  if (t.gm) {
    const double gm = option_number(line, "--gm", *t.gm, positive, "GM must be greater than 0");
    // The settings carry a mass, not GM. As G is far below 1, the quotient can overflow although
    // GM itself fits: 1e300 divided by about 6.7e-11 is about 1.5e310.
    settings.central_mass = gm / G;
    if (!std::isfinite(settings.central_mass)) {
      line.refuse_value("--gm", *t.gm, "the mass GM/G overflows a double");
    }
  }
  // Catches the opposite end: a mass of 1e-300 kg is a good double, but G times it is about
  // 6.7e-311, under the smallest normal double, about 2.2e-308, where digits are lost.
  if (const double gm = G * settings.central_mass; !std::isnormal(gm)) {
    const std::string option = t.gm ? given("--gm", t.gm) : given("--central-mass", t.central_mass);
    line.refuse(option + ": G times the mass comes out as " + shortest(gm) +
                " m^3/s^2, too small for a double to carry");
  }

  // The options that set the start, as later refusals quote them; it stays empty when the start is
  // the caller's own.
  std::string start_options;
  if (t.body) {
    const Checked<KnownBody> body = body_named(*t.body);
    if (!body.ok()) {
      line.refuse_value("--body", *t.body, "no such body; known: " + joined(", ", body_list()));
    }
    // Only --body brings a mass along with its start; the other ways of giving a start leave the
    // orbiting mass alone.
    settings.orbiting_mass = body.value().mass;
    // Computed around the central mass settled above, so --body with --central-mass or --gm keeps
    // the body's apsides but changes its speed.
    const auto start = start_from_apsides(G, settings.central_mass, body.value().aphelion, body.value().perihelion);
    if (!start.ok()) {
      line.refuse(given("--body", t.body) + ": " + start.error());
    }
    settings.start = start.value();
    start_options = given("--body", t.body);
  } else if (t.aphelion) {
    const double aphelion =
        option_number(line, "--aphelion", *t.aphelion, positive, "the aphelion must be greater than 0");
    const double perihelion =
        option_number(line, "--perihelion", *t.perihelion, positive, "the perihelion must be greater than 0");
    start_options = given("--aphelion", t.aphelion) + " " + given("--perihelion", t.perihelion);
    const auto start = start_from_apsides(G, settings.central_mass, aphelion, perihelion);
    if (!start.ok()) {
      line.refuse(start_options + ": " + start.error());
    }
    settings.start = start.value();
  } else if (t.axis) {
    const double a =
        option_number(line, "--semi-major-axis", *t.axis, positive, "the semi-major axis must be greater than 0");
    // 0, a circle, is allowed; 1 is not, since that orbit is no longer closed. The lambda captures
    // nothing, as it has to convert to a plain function pointer.
    const double e = option_number(
        line, "--eccentricity", *t.eccentricity, [](double v) { return v >= 0 && v < 1; },
        "the eccentricity must be 0 or more and below 1");
    start_options = given("--semi-major-axis", t.axis) + " " + given("--eccentricity", t.eccentricity);
    const auto start = start_from_axis(G, settings.central_mass, a, e);
    if (!start.ok()) {
      line.refuse(start_options + ": " + start.error());
    }
    settings.start = start.value();
  } else if (t.state) {
    // Two checks in turn: state_of refuses text that is not six numbers, then checked_start judges
    // the state they make.
    const auto start = checked_start(state_of(line, *t.state));
    if (!start.ok()) {
      line.refuse_value("--state", *t.state, start.error());
    }
    settings.start = start.value();
    start_options = given("--state", t.state);
  }
  // Read after the start so that a mass given outright replaces the one that --body has set.
  if (t.body_mass) {
    settings.orbiting_mass = option_number(line, "--body-mass", *t.body_mass, positive, mass_why);
  }

  // What the first row shows must be numbers a double holds: the figures
  // themselves, however their squares and products fall.
  const double r = wide_magnitude(settings.start.pos);
  const double v = wide_magnitude(settings.start.vel);
  // The radius is named first when both are infinite.
  const char* bad = std::isinf(r) ? "radius" : std::isinf(v) ? "speed" : nullptr;
  if (bad != nullptr) {
    line.refuse(start_options + ": the start's " + bad + " is beyond the range of a double");
  }
  // isnormal is false for 0 and for subnormal numbers as well as for an infinity, so an energy of
  // exactly 0 is refused too.
  if (const double e = wide_energy(r, v, settings.orbiting_mass, settings.central_mass); !std::isnormal(e)) {
    std::string options = start_options;
    // The energy depends on the start and on both masses, so the message quotes whichever of their
    // options were given; at most one of the first two can be.
    for (const std::string& o :
         {given("--central-mass", t.central_mass), given("--gm", t.gm), given("--body-mass", t.body_mass)}) {
      // A blank goes in only between two texts that are both there, never at the front.
      options += !o.empty() && !options.empty() ? " " : "";
      options += o;
    }
    line.refuse((options.empty() ? std::string{"the start"} : options) + ": the start's energy, " + shortest(e) +
                " J, is " +
                (std::isinf(e) ? "beyond the range of a double" : "below the range of a double's normal numbers"));
  }
}

// Returns false, with no value taken from the line, for a name it does not know, which leaves the
// caller free to try the name itself.
bool take_run_option(CommandLine& line, std::string_view name, RunTexts& texts) {
  // Ties each option to the field of RunTexts that holds its text. A new option needs a row here,
  // a check in set_run and its lines in the help.
  const std::pair<const char*, std::optional<std::string_view> RunTexts::*> valued[] = {
      {"--method", &RunTexts::method},
      {"--form", &RunTexts::form},
      {"--body", &RunTexts::body},
      {"--aphelion", &RunTexts::aphelion},
      {"--perihelion", &RunTexts::perihelion},
      {"--semi-major-axis", &RunTexts::axis},
      {"--eccentricity", &RunTexts::eccentricity},
      {"--state", &RunTexts::state},
      {"--central-mass", &RunTexts::central_mass},
      {"--gm", &RunTexts::gm},
      {"--body-mass", &RunTexts::body_mass},
  };
  for (const auto& [option, field] : valued) {
    if (name == option) {
      // Stored unchecked and as a view, so the text behind it must last until set_run has read it.
      texts.*field = line.value();
      return true;
    }
  }
  return false;
}

// Method names, body names and the default constants are put in from the tables and values that
// the code itself uses, so these cannot drift from it. The rest is fixed text, and its column of
// descriptions has to agree with the 26 blanks that indented writes.
std::string run_options_help() {
  return R"(  --method )" + joined("|", method_list()) + R"(
                          semi-implicit Euler (the programs' step, default),
                          explicit Euler, the kick-drift-kick leapfrog, the
                          classical Runge-Kutta of order 4, or Yoshida's
                          fourth-order symplectic triple jump of leapfrogs
  --form folded|stepwise  the velocity update as helioloop (default) or as
                          helioloop-energy and helioloop-baseline evaluate it
  --body NAME             start at the aphelion of a body, with its mass:
)" + indented(joined(", ", body_list())) +
         R"(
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
                          )" +
         plain(earthmass) +
         R"(, or the mass of the --body)
)";
}

// Says in words what the two at_most_one calls in set_run enforce, so the two must change
// together. Unlike the options' help, it ends without a line break.
std::string run_options_rules() {
  return R"(At most one of --body, --aphelion and --perihelion, --semi-major-axis and
--eccentricity, and --state sets the start, and at most one of
--central-mass and --gm the central body.)";
}

}  // namespace helioloop::tools
