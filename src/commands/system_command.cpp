/*
 * Runs a system of bodies and writes its states, or one summary row, as CSV. parse turns the
 * command line into a Request that holds the bodies, the choice of run and the span;
 * system_command writes the header, builds a Watch and passes both system and Watch to one of
 * three kinds of run. The run calls Watch::sample as it goes, which writes rows or follows the
 * energy, and Watch::finish adds the summary row at the end. The system is advanced in place
 * inside the Request, so whatever is needed of the start must be taken before the run. A run that
 * ends early leaves by a Failure instead.
 */
#include "commands/system_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "commands/bodies_file.hpp"
#include "commands/command_line.hpp"
#include "commands/formatted.hpp"
#include "commands/progress.hpp"
#include "commands/table_output.hpp"
#include "commands/whole_number.hpp"
#include "dynamics/checked.hpp"
#include "dynamics/gauss_radau_run.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/relativity.hpp"
#include "dynamics/solar_system_start.hpp"
#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"
#include "dynamics/wisdom_holman.hpp"
#include "process/failure.hpp"
#include "process/output.hpp"

namespace helioloop::tools {

namespace {

constexpr const char* program = "helioloop-system";
constexpr double seconds_per_day = 86400;
constexpr double default_step = seconds_per_day;
// Covers a collision as well as a state that is not finite; the message tells which.
constexpr int not_finite_status = 3;
// The clock is the step count times the step: past 2^53 a double no longer
// holds every count.
constexpr std::int64_t most_steps = std::int64_t{1} << 53;

// Serves the help with "|" and the refusal of an unknown method with ", ", so both follow the two
// tables. The second loop puts a separator before each of its names, which is right as long as the
// first table is not empty.
std::string method_names_joined(std::string_view separator) {
  std::string all;
  for (const MethodName& m : method_names) {
    all += all.empty() ? "" : separator;
    all += m.name;
  }
  for (const OwnRunName& m : own_run_names) {
    all += separator;
    all += m.name;
  }
  return all;
}

const std::string help_text = R"(Usage: helioloop-system [--system solar | --bodies FILE] [OPTION]...
Integrate a system of bodies under their mutual Newtonian gravity, or with
--relativity its first post-Newtonian terms, with a fixed step or an
adaptive one, and write the run as CSV: every body's state at the start,
every N steps and at the last step, or the run's result in one row.

  --system solar          the solar system (default): the Sun, the eight
                          planets, Pluto, and the Earth and the Moon as two
                          bodies, each with JPL's DE405 GM and barycentric
                          ICRF state at J2000 (JD 2451545.0 TDB)
  --bodies FILE           or the bodies, CSV with the header row
                          )" + bodies_header() +
                              R"(
                          (its columns in any order) and one body a row:
                          its name, G times its mass in m^3/s^2 (0 for a
                          test particle), its position (m) and velocity
                          (m/s), in any one inertial frame; '-' reads
                          standard input
  --epoch JD              the TDB Julian date of the bodies file's states:
                          the rows then carry the date (jd_tdb)
  --relativity            the Einstein-Infeld-Hoffmann first post-Newtonian
                          terms (beta = gamma = 1), as DE405 is integrated
  --method )" + method_names_joined("|") +
                              R"(
                          semi-implicit Euler (default), explicit Euler, the
                          kick-drift-kick leapfrog, the classical Runge-Kutta
                          of order 4, Yoshida's fourth-order composition
                          of leapfrogs, the Wisdom-Holman map (each body's
                          Kepler orbit about the first body in Jacobi
                          coordinates, kicked by the others; Newtonian
                          only), or the adaptive 15th-order Gauss-Radau
                          integrator with IAS15's step control
  --tolerance T           gauss-radau15's step control, a number > 0
                          (default 1e-9); refused with the fixed-step
                          methods, whose error the step sets
  --step SECONDS          the step, a number > 0 (default 86400); for
                          gauss-radau15 the first step it tries (default a
                          thousandth of the span)
  --steps N               the span in steps, a whole number >= 0; refused
                          for gauss-radau15, whose steps are its own
  --years Y               or in Julian years of 365.25 days (default 1)
  --days D                or in days of 86400 s
  --seconds S             or in seconds; a span of time runs to the first
                          whole step that reaches it: the steps are the
                          span over the step, rounded up; gauss-radau15
                          ends at the span exactly
  --every N               the start, every N-th step and the last one
                          (default: the steps nearest to a day, 1 or more;
                          for gauss-radau15 every step it takes, at the
                          times it chose)
  --summary               one row instead: the steps made, the evaluations
                          of the forces, the energy's relative error at the
                          end and the largest of every step, and the
                          angular momentum's relative error at the end
  --energies              with --summary, two more columns: G times the
                          system's energy at the start and at the end
  --quiet                 no progress on a terminal
  --output FILE           write to FILE instead of standard output ('-'),
                          replacing it only once the CSV is whole
  --help                  show this help and exit
  --version               show the version and exit

Rows: time_days,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s, one for each body
of each sample, in the bodies file's order; the first sample is the start
(time 0). Where the date of the start is known (--epoch, or the solar
system's J2000), jd_tdb follows time_days: the start's date plus the time.
The state is in the frame of the bodies file (the solar system's: the
barycentric ICRF).
The summary's columns: steps,force_evaluations,energy_error,
largest_energy_error,angular_momentum_error, with --energies
start_energy_m5_s4,end_energy_m5_s4. The errors are relative to the
start's: (E - E0)/|E0| at the end, the largest |E - E0|/|E0| of every step,
and |L - L0|/|L0| of the angular momentum at the end; nan where the start's
is 0. The energy is the sum of 1/2 GM v^2 over the bodies less the sum of
GM GM'/r over their pairs: G times the energy in J, as the bodies are given
by GM; divide by G for joules. With --relativity it is the first
post-Newtonian energy that the Einstein-Infeld-Hoffmann equations conserve
(Landau and Lifshitz, The Classical Theory of Fields, section 106), which
adds to it 1/c^2 times the terms of order v^4 and (GM/r)^2; L stays the
Newtonian sum.
Numbers are in SI units with 17 significant digits, so they read back to the
bit.

A bodies file is refused, with one line that names the file, the line and
the fault, for a missing, unknown or repeated column, a row with a field
too many or too few, a value that is no decimal number or is not finite,
an empty name or one named twice, a GM below 0, fewer than two bodies, no
body with a GM above 0, or two bodies at one place (but for test particles,
which pull nothing).

On a terminal, a run that takes longer than about two seconds shows its
progress on standard error.

Exit status: 0 when the CSV was written, 1 when memory ran out, 2 for a bad
argument or bodies file, 3 when two bodies met or the state became
non-finite (the step and the bodies said on standard error, no row of it
written), 101 when writing failed (one line on standard error says why).
)";

// Stands below help_text because objects in one file are initialized in the order of their
// definitions.
const Command command{program, help_text};

// One struct for three kinds of run. own decides which fields count: for gauss-radau15 the
// tolerance, first_step and span; otherwise step and steps, with method used only where own is
// empty. system is the start until the run begins and is then moved along by it.
struct Request {
  System system;
  std::optional<OwnRun> own;  // a method with a run of its own, for the method below
  // Taken from a default AdaptiveRun, so that the integrator's own default is stated in one place.
  double tolerance = AdaptiveRun{}.tolerance;
  double first_step = 0;        // s, gauss-radau15's; 0 for its default
  double span = 0;              // s, gauss-radau15's
  std::optional<double> epoch;  // TDB Julian date of the start
  ForceModel force = ForceModel::newtonian;
  double start_energy = 0;  // G·E, m⁵/s⁴
  Method method = Method::semi_implicit;
  double step = default_step;
  std::int64_t steps = 0;
  std::int64_t every = 1;
  bool summary = false;
  // Has meaning only with summary; parse refuses it alone.
  bool energies = false;
  bool quiet = false;
  std::optional<std::string> output;
};

// A number from an option's text, refused unless at least least (or above
// it, where strict).
double number_of(const CommandLine& line, std::string_view option, std::string_view text, double least, bool strict,
                 std::string_view why) {
  // decimal reports what sort of text it met, and anything other than a number is refused with a
  // message made for that kind, before the value is compared.
  const Decimal d = decimal(text);
  if (d.kind != Decimal::Kind::number) {
    line.refuse_number(option, text, d.kind);
  }
  // strict also shuts out the bound itself: with least 0, a --step of 0 is refused while a
  // --seconds of 0 passes.
  if (d.value < least || (strict && d.value == least)) {
    line.refuse_value(option, text, why);
  }
  return d.value;
}

// The fewest steps whose time, the count times the step, reaches the span.
std::optional<std::int64_t> steps_for(double span, double step) {
  // One year of 31557600 s at a step of 86400 s gives 365.25, so 366 steps. The test is written as
  // a negation so that a NaN fails it too, and it must stand before the cast, since turning a
  // double beyond the range of int64 into one is undefined.
  const double quotient = std::ceil(span / step);
  if (!(quotient <= static_cast<double>(most_steps))) {
    return std::nullopt;
  }
  auto n = static_cast<std::int64_t>(quotient);
  // The quotient rounded: the count is settled on the clock's own products.
  while (n > 0 && static_cast<double>(n - 1) * step >= span) {
    // One step fewer already reaches the span. The guard n > 0 above lets a span of 0 end with 0
    // steps.
    --n;
  }
  while (static_cast<double>(n) * step < span) {
    ++n;
  }
  // Asked again because the loop above may have raised the count past the limit that the quotient
  // had kept.
  if (n > most_steps) {
    return std::nullopt;
  }
  return n;
}

// The whole of a file, or of standard input for "-"; the errno of a failed
// open or read.
std::variant<std::string, int> contents(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from being passed on to a program started by exec.
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) {
    return errno;
  }
  // Read into the string itself: nothing large on the stack, which may be
  // small.
  constexpr std::size_t chunk = 65536;
  std::string text;
  std::size_t size = 0;
  int error = 0;
  for (;;) {
    // Makes room for a full chunk behind the bytes already read. The string is longer than its
    // contents until the loop ends, and size alone says how much of it is real.
    text.resize(size + chunk);
    const ssize_t got = ::read(fd, text.data() + size, chunk);
    if (got > 0) {
      size += static_cast<std::size_t>(got);
    } else if (got == 0) {
      // A read of 0 bytes is the end of the input. A short read is not, so the loop goes on after
      // one, as pipes and terminals need.
      break;
    } else if (errno != EINTR) {
      // Kept at once, because close below may change errno. EINTR does not come here: an
      // interrupted read is simply tried again.
      error = errno;
      break;
    }
  }
  // Cuts off the unused part of the last chunk; without this the text would end in up to 65536
  // zero bytes.
  text.resize(size);
  // Standard input was not opened here, so it is left open.
  if (fd != STDIN_FILENO) {
    ::close(fd);
  }
  // After a failed read the part already in the string is dropped: the caller gets either the
  // whole text or an error.
  if (error != 0) {
    return error;
  }
  return text;
}

// The system of the bodies file, and its energy.
// G·E of the run's force: the first post-Newtonian energy for a relativistic run.
double energy_of(const System& system, ForceModel force) {
  return force == ForceModel::relativistic ? relativistic_energy(system) : energy(system);
}

// Goes through three stages, each with its own refusal: reading the file, parsing it into bodies,
// and the energy. The energy is returned along with the system because it is the start value that
// the summary's errors are measured against, and so it must be that of the same force as the run.
std::pair<System, double> load(const CommandLine& line, const std::string& path, ForceModel force) {
  // The opening of each message below; standard input is named in words, as '-' alone would tell
  // the user little.
  const std::string named = "--bodies " + (path == "-" ? std::string{"'-' (standard input)"} : quote(path));
  std::variant<std::string, int> text = contents(path);
  if (const int* error = std::get_if<int>(&text)) {
    line.refuse(named + ": cannot read it: " + os_error_text(*error));
  }
  std::variant<System, BodiesFault> read = read_bodies(std::get<std::string>(text));
  if (const BodiesFault* fault = std::get_if<BodiesFault>(&read)) {
    line.refuse(named + ", line " + std::to_string(fault->line) + ": " + fault->why);
  }
  // Moved out of the variant to spare a copy of the bodies; read is not used again.
  System system = std::move(std::get<System>(read));
  // The summary's figures, and the run's start, must be numbers.
  const double e = energy_of(system, force);
  // Values that are finite one by one can still overflow when squared and multiplied, which shows
  // only in the sum.
  if (!std::isfinite(e)) {
    line.refuse(named + ": the system's energy comes out as " + shortest(e) + ", beyond the range of a double");
  }
  return {std::move(system), e};
}

// Names an option with its text for messages. Its callers pass an option that they know was given.
std::string given(std::string_view option, std::string_view text) { return std::string{option} + " " + quote(text); }

// The loop only stores texts and flags; the checks after it run in an order that matters. The
// method comes before the tolerance, the step and the span, since what those may be depends on it;
// the step comes before the span, which is divided by it; the bodies come last and need the force.
// As a refusal is not expected to return, later lines read the optionals without a further test.
Request parse(int argc, const char* const* argv) {
  CommandLine line{command, argc, argv};
  Request request;
  std::optional<std::string> bodies;
  std::optional<std::string_view> method, step, every, tolerance;
  // A way of giving the span: the option, the seconds in one of its units, and its text if it was
  // given. The 0 of --steps is a mark for a plain count, not a length.
  struct Span {
    const char* option;
    double seconds;  // a unit's, 0 for --steps
    std::optional<std::string_view> text;
  };
  Span spans[] = {{"--steps", 0, {}}, {"--years", duration, {}}, {"--days", seconds_per_day, {}}, {"--seconds", 1, {}}};
  // Pointers to members let the loop below set whichever flag matches, so a new plain flag needs
  // just one more entry here.
  const std::pair<const char*, bool Request::*> flags[] = {
      {"--summary", &Request::summary}, {"--energies", &Request::energies}, {"--quiet", &Request::quiet}};
  std::optional<std::string_view> system, epoch;
  bool relativity = false;
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    bool known = false;
    for (const auto& [option, field] : flags) {
      if (name == option) {
        line.no_value();
        request.*field = true;
        known = true;
      }
    }
    for (Span& span : spans) {
      if (name == span.option) {
        // The same option given again overwrites its text, so the last one counts; two different
        // span options are a conflict, found further down.
        span.text = line.value();
        known = true;
      }
    }
    // Left empty on purpose: the flag or span was dealt with above, and this branch keeps it from
    // reaching refuse_unknown.
    if (known) {
    } else if (name == "--bodies") {
      bodies = line.file_name();
    } else if (name == "--system") {
      system = line.value();
    } else if (name == "--epoch") {
      epoch = line.value();
    } else if (name == "--relativity") {
      line.no_value();
      relativity = true;
    } else if (name == "--method") {
      method = line.value();
    } else if (name == "--step") {
      step = line.value();
    } else if (name == "--tolerance") {
      tolerance = line.value();
    } else if (name == "--every") {
      every = line.value();
    } else if (name == "--output") {
      request.output = line.file_name();
    } else {
      line.refuse_unknown();
    }
  }
  if (bodies && system) {
    line.refuse("--system and --bodies both name the bodies: give one");
  }
  if (system && *system != "solar") {
    line.refuse_value("--system", *system, "the built-in system is solar");
  }
  // The built-in system brings its own date, set near the end, so a second one would contradict
  // it.
  if (epoch && !bodies) {
    line.refuse("--epoch dates a bodies file's states; the solar system's are at J2000 (JD 2451545.0)");
  }
  if (epoch) {
    // The bound is the lowest double, so no finite date is refused, negative ones included, and
    // the empty reason is not shown.
    request.epoch = number_of(line, "--epoch", *epoch, std::numeric_limits<double>::lowest(), false, "");
  }
  request.force = relativity ? ForceModel::relativistic : ForceModel::newtonian;
  // Both tables are searched. A name from the second sets own and leaves request.method at its
  // default, which then goes unused, since system_command tests own first.
  if (method) {
    bool found = false;
    for (const MethodName& m : method_names) {
      if (*method == m.name) {
        request.method = m.method;
        found = true;
      }
    }
    for (const OwnRunName& m : own_run_names) {
      if (*method == m.name) {
        request.own = m.run;
        found = true;
      }
    }
    if (!found) {
      line.refuse_value("--method", *method, "the method is one of " + method_names_joined(", "));
    }
  }
  // An empty own compares unequal, so this is false for the plain methods and for the
  // Wisdom-Holman map.
  const bool adaptive = request.own == OwnRun::gauss_radau15;
  if (tolerance && !adaptive) {
    line.refuse("--tolerance sets gauss-radau15's step control; the fixed-step methods' error is set by --step");
  }
  if (tolerance) {
    request.tolerance = number_of(line, "--tolerance", *tolerance, 0, true, "the tolerance must be greater than 0");
  }
  if (request.own == OwnRun::wisdom_holman && relativity) {
    line.refuse("--relativity: the Wisdom-Holman map's drifts are Newtonian Kepler orbits; use another method");
  }
  if (step) {
    request.step = number_of(line, "--step", *step, 0, true, "the step must be greater than 0");
    // Set only when --step was given: 0 otherwise tells the adaptive run to choose its first try,
    // whereas request.step keeps its default of a day.
    request.first_step = request.step;
  }
  // Ends up pointing at the one span option given, or at nothing, which means a year. A second one
  // is refused on sight, with both names in the message.
  const Span* span = nullptr;
  for (const Span& s : spans) {
    if (s.text && span != nullptr) {
      line.refuse(std::string{span->option} + " and " + s.option + " both set the span: give one");
    }
    span = s.text ? &s : span;
  }
  // A count of steps cannot be turned into a time here, as the steps' lengths are unknown until
  // the run makes them.
  if (adaptive && span != nullptr && span->seconds == 0) {
    line.refuse("--steps: gauss-radau15 chooses its own steps; give the span as --years, --days or --seconds");
  }
  if (adaptive) {
    const double amount =
        span == nullptr ? 1 : number_of(line, span->option, *span->text, 0, false, "the span must be 0 or more");
    // For the adaptive run the span stays a time: 2 with --days gives 172800 s, and no option at
    // all gives one year.
    request.span = amount * (span == nullptr ? duration : span->seconds);
    if (!std::isfinite(request.span)) {
      // span can be read here: without an option the product is one year, which is finite, so only
      // a given one gets this far.
      line.refuse(given(span->option, *span->text) + ": beyond the range of a double in seconds");
    }
  }
  const std::string too_many = ": more than 2^53 steps, past which the clock no longer tells one step from the next";
  if (adaptive) {
    // No count before the run: it steps until the span.
  } else if (span == nullptr) {
    request.steps = *steps_for(duration, request.step);
  } else if (span->seconds == 0) {
    // Read as an integer and not through a double, so a count is taken exactly or refused.
    const std::optional<std::int64_t> n = whole_number<std::int64_t>(*span->text);
    if (!n || *n < 0) {
      line.refuse_value("--steps", *span->text, "N is a whole number of steps, 0 or more");
    }
    if (*n > most_steps) {
      line.refuse(given("--steps", *span->text) + too_many);
    }
    request.steps = *n;
  } else {
    const double amount = number_of(line, span->option, *span->text, 0, false, "the span must be 0 or more");
    const double seconds = amount * span->seconds;
    // Seconds that overflow are treated like a count that is too large: both leave n empty and
    // share the refusal below.
    const std::optional<std::int64_t> n = std::isfinite(seconds) ? steps_for(seconds, request.step) : std::nullopt;
    if (!n) {
      // The step is named only if the user gave it, since either of the two values may be the one
      // to change.
      line.refuse((step ? given("--step", *step) + " " : std::string{}) + given(span->option, *span->text) + too_many);
    }
    request.steps = *n;
  }
  if (every) {
    const std::optional<std::int64_t> n = whole_number<std::int64_t>(*every);
    if (!n || *n < 1) {
      line.refuse_value("--every", *every, "N is a whole number of steps, 1 or more");
    }
    request.every = *n;
  } else if (adaptive) {
    request.every = 1;
  } else {
    // Rounds a day over the step: 3600 s gives 24, 50000 s gives 1.728 and so 2, and 200000 s
    // gives 0, raised to 1 because sample divides by it. The fmin caps the quotient for very small
    // steps, which could otherwise be beyond what llround can return.
    request.every = std::max(std::int64_t{1}, static_cast<std::int64_t>(std::llround(std::fmin(
                                                  seconds_per_day / request.step, static_cast<double>(most_steps)))));
  }
  // Tests the option's text and not request.every, which has a value by now even if nobody asked
  // for one.
  if (request.summary && every) {
    line.refuse("--every spaces rows, and --summary writes none");
  }
  if (request.energies && !request.summary) {
    line.refuse("--energies adds columns to the summary: give --summary with it");
  }
  // Last: a file is read only for a command line that runs.
  if (bodies) {
    // Assigns both halves of the pair at once; request.force was set above and decides which
    // energy comes back.
    std::tie(request.system, request.start_energy) = load(line, *bodies, request.force);
  } else {
    // Goes through the same parser as a user's file. std::get throws if the result is a fault, so
    // the built-in text must be one that read_bodies accepts.
    request.system = std::get<System>(read_bodies(solar_system_j2000_csv()));
    request.start_energy = energy_of(request.system, request.force);
    // Makes the jd_tdb column appear for the built-in system; for a bodies file it appears only
    // with --epoch.
    request.epoch = j2000_jd_tdb;
  }
  return request;
}

// The length of the difference of two vectors; used for the change in angular momentum.
double distance(const Vect3d& a, const Vect3d& b) { return Vect3d{a.x - b.x, a.y - b.y, a.z - b.z}.mag(); }

// Sees every step: writes the sampled rows, or follows the energy for the
// summary.
class Watch final : public SystemObserver {
 public:
  // Keeps references to the request and the output, so both must outlive it. It must be built
  // before the run starts: the angular momentum is computed here from the request's system, which
  // the run then changes.
  Watch(const Request& request, Output& out)
      : request_{request},
        out_{out},
        start_energy_{request.start_energy},
        end_energy_{start_energy_},
        start_momentum_{angular_momentum(request.system)},
        // gauss-radau15's steps are not known before the run: no share of them to show.
        progress_{program, request.steps,
                  !request.quiet && request.own != OwnRun::gauss_radau15 && Progress::on_terminal()} {}

  bool sample(std::int64_t step, double time, const System& system) override {
    // Told of each sample, including those that write no row.
    progress_.at(step);
    // Kept for the message of a run that stops: an adaptive run's time cannot be worked out from
    // its step count.
    last_time_ = time;
    if (request_.summary) {
      // Every step's, the last one's the end's.
      end_energy_ = step == 0 ? start_energy_ : energy_of(system, request_.force);
      // With a start energy of 0, step 0 gives 0/0, a NaN. Later steps may give infinity, but no
      // comparison with a NaN is true, so largest_ stays NaN.
      const double error = std::fabs(end_energy_ - start_energy_) / std::fabs(start_energy_);
      // NaN for a start energy of 0 is kept: no step can be said the largest.
      largest_ = error > largest_ || std::isnan(error) ? error : largest_;
    } else if (request_.own == OwnRun::gauss_radau15 || step % request_.every == 0 || step == request_.steps) {
      // gauss-radau15's run samples only the steps asked for.
      write(time, system);
    }
    return true;
  }

  // For a run that reached its end. Progress is cleared in both modes, while only the summary has
  // anything left to write, as the rows went out during the run.
  void finish(const RunOutcome& outcome, const System& end) {
    progress_.clear();
    if (!request_.summary) {
      return;
    }
    const Vect3d l = angular_momentum(end);
    std::string row = std::to_string(outcome.steps) + "," + std::to_string(outcome.force_evaluations);
    // The order must be that of the columns in header, which nothing checks: the errors first,
    // then the two energies if asked for.
    std::vector<double> figures{(end_energy_ - start_energy_) / std::fabs(start_energy_), largest_,
                                // NaN, as said, for a start of none: the bodies at rest.
                                start_momentum_.mag() == 0 ? std::numeric_limits<double>::quiet_NaN()
                                                           : distance(l, start_momentum_) / start_momentum_.mag()};
    if (request_.energies) {
      figures.insert(figures.end(), {start_energy_, end_energy_});
    }
    for (const double figure : figures) {
      row += ',';
      append_figure(row, figure);
    }
    out_.line(row);
  }

  // For the run that stops early and so does not get to finish: the progress has to be off the
  // terminal before the message.
  void clear_progress() { progress_.clear(); }
  // s: of the last state sampled.
  [[nodiscard]] double last_time() const { return last_time_; }

 private:
  void write(double time, const System& system) {
    const double days = time / seconds_per_day;
    // The time, and the date where known, are the same for all bodies of a sample, so they are
    // formatted once and copied to the front of each row.
    std::string day;
    append_figure(day, days);
    if (request_.epoch) {
      day += ',';
      // The start's date plus the days run: from 2451545 after 36 hours it is 2451546.5.
      append_figure(day, *request_.epoch + days);
    }
    std::string row;
    for (const Body& b : system.bodies) {
      row = day;
      row += ',';
      row += b.name;
      for (const double figure : {b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z}) {
        row += ',';
        append_figure(row, figure);
      }
      row += '\n';
      // Given to the output a row at a time, so the string stays small however many bodies there
      // are.
      out_.write(row);
    }
  }

  // A reference, not a copy: its system is the one the run is moving, so start values are kept in
  // the members below instead.
  const Request& request_;
  Output& out_;
  double start_energy_;
  // Declared after start_energy_, from which the constructor sets it: members are initialized in
  // the order of declaration.
  double end_energy_;
  Vect3d start_momentum_;
  double largest_ = 0;
  double last_time_ = 0;
  Progress progress_;
};

// The column names for the rows of Watch::write or the summary of Watch::finish. A change to the
// fields there needs the same change here; the epoch and energies tests must agree too.
std::string header(const Request& request) {
  if (!request.summary) {
    return request.epoch ? "time_days,jd_tdb,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s"
                         : "time_days,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s";
  }
  return std::string{"steps,force_evaluations,energy_error,largest_energy_error,angular_momentum_error"} +
         (request.energies ? ",start_energy_m5_s4,end_energy_m5_s4" : "");
}

// Why the run stopped early, naming the step and the bodies.
std::string stopped(const RunOutcome& outcome, const Request& request, const System& system, double last_time) {
  // A collision is met in the step after those made; a state is not
  // finite after the last one made.
  const std::int64_t step = outcome.steps + (outcome.end == RunEnd::collision ? 1 : 0);
  // gauss-radau15's steps have no fixed length: the day is the last good state's.
  const std::string day = request.own == OwnRun::gauss_radau15
                              ? "after day " + formatted("%.6g", last_time / seconds_per_day)
                              : "day " + formatted("%.6g", static_cast<double>(step) * request.step / seconds_per_day);
  // After 10 steps made, a collision is reported as step 11 and, with a step of 86400 s, as day
  // 11; a state that is not finite is reported as step 10.
  const std::string when = "step " + std::to_string(step) + " (" + day + ")";
  const std::string first = quote(system.bodies[outcome.first].name);
  // outcome.second is read for a collision alone; the other end concerns a single body.
  const std::string what =
      outcome.end == RunEnd::collision
          ? " brings " + first + " and " + quote(system.bodies[outcome.second].name) + " to one place"
          : " leaves the state of " + first + " not finite";
  return when + what + ": the run is stopped there, with no row for that step";
}

}  // namespace

// Sets things up in a fixed order: the request, the output, the header, the watch, the run. Each
// step uses what came before it, and the ones that can refuse or fail cheaply stand ahead of the
// long one.
int system_command(int argc, const char* const* argv) {
  // The request, the output and the watch on the heap, not in this frame,
  // which is below every frame of the run.
  const auto request = std::make_unique<Request>(parse(argc, argv));
  // The run moves this very object, so afterwards it is the end state that finish needs and that
  // stopped takes the bodies' names from.
  System& system = request->system;
  const auto table = std::make_unique<TableOutput>(program, request->output);
  Output& out = table->out();
  // The header before the run, so that a lost output is told at once.
  out.line(header(*request));
  out.flush();
  const auto watch = std::make_unique<Watch>(*request, out);
  RunOutcome outcome{};
  if (request->own == OwnRun::gauss_radau15) {
    // Sampled only at the ends of its own steps, none cut to land on a
    // time: a cut step is a worse one.
    const AdaptiveRun settings{.force = request->force,
                               .span = request->span,
                               .tolerance = request->tolerance,
                               .first_step = request->first_step};
    // The summary asks for each step, because its largest error is taken over all of them.
    outcome = run(system, settings, Sampling{.every_steps = request->summary ? 1 : request->every}, *watch);
  } else if (request->own == OwnRun::wisdom_holman) {
    // The fixed-step runs report each step and leave it to Watch to pick the rows, so the progress
    // keeps moving between them.
    outcome = run(system, WisdomHolmanRun{.step = request->step, .steps = request->steps}, Sampling{.every_steps = 1},
                  *watch);
  } else {
    const FixedStepRun settings{
        .method = request->method, .force = request->force, .step = request->step, .steps = request->steps};
    outcome = run(system, settings, Sampling{.every_steps = 1}, *watch);
  }
  if (outcome.end == RunEnd::collision || outcome.end == RunEnd::not_finite) {
    watch->clear_progress();
    // The rows before it are the run's and go out; an --output file is not
    // replaced by a failed run.
    out.flush();
    // Thrown before table->finish, so the table is left unfinished. The message is put together
    // while the system and the watch still exist.
    throw Failure{not_finite_status,
                  std::string{program} + ": " + stopped(outcome, *request, system, watch->last_time())};
  }
  // Must come before table->finish, as it may still write the summary row.
  watch->finish(outcome, system);
  table->finish();
  return 0;
}

}  // namespace helioloop::tools
