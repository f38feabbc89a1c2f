/*
 * Describes each report as compile-time tables of rows and renders them on request. A Layout holds
 * one row list per Part, and well_formed checks all three layouts during compilation, so the
 * rendering code can follow a row's pointers without testing them. lines joins rows into whole
 * lines; report_part groups those into writes, and fixed_report keeps the ones without the run's
 * time. printed_figures reads the after-run rows directly. All of them format through text, so a
 * figure has the same digits wherever it appears.
 */
#include "reports/report.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "reports/number_formats.hpp"

namespace helioloop {

namespace {

// A figure: its name, the first part that knows it, and its value, a number
// or a text.
struct Figure {
  const char* name;
  // well_formed compares this with the index of the part a row stands in, so the order of Part's
  // enumerators matters.
  Part known;
  // Null for a figure that is a text. The lambdas below capture nothing, so they convert to this
  // pointer and the figures can be constants.
  double (*number)(const ReportValues&);
  std::string_view text{};
};

namespace figures {

using V = const ReportValues&;

constexpr Figure body{"body", Part::before_run, nullptr, "Earth"};
constexpr Figure dt{"dt", Part::before_run, [](V v) { return v.settings.dt; }};
// The qualification is needed: a plain eah inside this namespace would name the Figure being
// declared.
constexpr Figure eah{"eah", Part::before_run, [](V) { return helioloop::eah; }};
constexpr Figure eph{"eph", Part::before_run, [](V) { return helioloop::eph; }};
constexpr Figure perihelion_speed{"perihelion_speed", Part::before_run, [](V) { return helioloop::perihelion_speed; }};
constexpr Figure aphelion_speed{"aphelion_speed", Part::before_run, [](V) { return helioloop::aphelion_speed; }};
constexpr Figure mean_energy{"mean_energy", Part::before_run, [](V) { return helioloop::mean_energy; }};
// The baseline's fixed expectations, printed beside its run, in m/s.
constexpr Figure epv{"epv", Part::before_run, [](V) { return 30290.0; }};
constexpr Figure eav{"eav", Part::before_run, [](V) { return 29290.0; }};
// The run starts from this same speed, which it derives the same way.
constexpr Figure iov{"iov", Part::before_run, [](V) { return eov(G, sunmass, helioloop::eah, helioloop::eph); }};
// number returns a double, so the count is converted here and back in text; that is exact up to
// 2^53.
constexpr Figure iterations{"iterations", Part::after_run,
                            [](V v) { return static_cast<double>(v.result.iterations); }};
constexpr Figure maxr{"maxr", Part::after_run, [](V v) { return v.result.maxr; }};
constexpr Figure minr{"minr", Part::after_run, [](V v) { return v.result.minr; }};
constexpr Figure maxv{"maxv", Part::after_run, [](V v) { return v.result.maxv; }};
constexpr Figure minv{"minv", Part::after_run, [](V v) { return v.result.minv; }};
constexpr Figure maxe{"maxe", Part::after_run, [](V v) { return v.result.maxe; }};
constexpr Figure mine{"mine", Part::after_run, [](V v) { return v.result.mine; }};
// Evaluated only when a row with this figure is rendered, so never for the baseline, which has no
// such row.
constexpr Figure error{"error", Part::after_run, [](V v) { return relative_energy_error(v.result); }};
constexpr Figure milliseconds{"milliseconds", Part::after_clock, [](V v) { return v.milliseconds; }};

}  // namespace figures

// What follows a row once its label and figure are out. new_line ends both the line and the write.
enum class Then {
  new_line,
  same_line,   // the next row goes on with this line
  same_write,  // this line ends, but goes out with the next
};

// The defaults make a label alone, such as {"Simulation results:"}, a complete line.
struct Row {
  std::string_view label;
  const Figure* figure = nullptr;
  Form form = Form::none;
  int precision = 0;
  Then then = Then::new_line;
};

using Rows = std::span<const Row>;

// Concatenates row tables in argument order, with the size worked out from the arguments:
// simulator_head gets 2 + 3 + 8 = 13 rows. It returns an array by value, which must be kept in a
// named constant because a Layout only holds spans onto it.
template <std::size_t... sizes>
consteval auto join(const std::array<Row, sizes>&... parts) {
  std::array<Row, (sizes + ...)> rows{};
  // Runs on across the parts, so each one starts where the one before it ended.
  std::size_t at = 0;
  for (const Rows part : {Rows{parts}...}) {
    for (const Row& row : part) {
      rows[at++] = row;
    }
  }
  return rows;
}

using namespace figures;
constexpr Then same_line = Then::same_line;

constexpr std::array<Row, 8> orbit_parameters{{
    {"  Orbital radius meters:"},
    {"    max (aphelion):   ", &eah, Form::e, 6},
    {"    min (perihelion): ", &eph, Form::e, 6},
    {"  Orbital velocity m/s:"},
    {"    max: ", &perihelion_speed, Form::e, 6},
    {"    min: ", &aphelion_speed, Form::e, 6},
    {"  Orbital energy joules (should be constant):"},
    {"    mean: ", &mean_energy, Form::e, 6},
}};

// A row's label comes before its figure, so words after a figure need a row of their own. These
// two rows give the one line "Model: Earth orbit".
constexpr std::array<Row, 2> model{{{"Model: ", &body, Form::s, 0, same_line}, {" orbit"}}};
constexpr std::array<Row, 1> results{{{"Simulation results:"}}};

// Eleven rows but ten lines, since the "%" continues the error's line. As a separate row it stays
// out of the figure's text in printed_figures.
constexpr std::array<Row, 11> run_extremes{{
    {"  Orbital radius meters:"},
    {"    max: ", &maxr, Form::e, 6},
    {"    min: ", &minr, Form::e, 6},
    {"  Orbital velocity m/s:"},
    {"    max: ", &maxv, Form::e, 6},
    {"    min: ", &minv, Form::e, 6},
    {"  Orbital energy joules:"},
    {"    max:   ", &maxe, Form::e, 6},
    {"    min:   ", &mine, Form::e, 6},
    {"    error: ", &error, Form::f, 7, same_line},
    {"%"},
}};

constexpr auto simulator_head = join(model,
                                     std::array<Row, 3>{{
                                         {"Simulator step size Δt: ", &dt, Form::f, 2, same_line},
                                         {" seconds"},
                                         {"Calculated/measured orbital parameters:"},
                                     }},
                                     orbit_parameters);
constexpr auto simulator_results =
    join(results, std::array<Row, 1>{{{"  Iterations: ", &iterations, Form::i}}}, run_extremes);
// The first row is the empty line. same_write makes report_part return it together with the time
// as one text, "\nElapsed algorithm time: ... ms".
constexpr std::array<Row, 3> simulator_time{{
    {"", nullptr, Form::none, 0, Then::same_write},
    {"Elapsed algorithm time: ", &milliseconds, Form::f, 3, same_line},
    {" ms"},
}};

constexpr auto energy_head = join(model,
                                  std::array<Row, 2>{{
                                      {"Step Δt, seconds: ", &dt, Form::f, 2},
                                      // "masured": this program's fixed label, kept as printed for those who parse
                                      // the output.
                                      {"Calculated/masured orbital parameters:"},
                                  }},
                                  orbit_parameters);
constexpr auto energy_results = join(results, run_extremes);

constexpr std::array<Row, 8> baseline_head{{
    {"Model Δt, seconds: ", &dt, Form::e, 2},
    {"", &body, Form::s, 0, same_line},
    {" orbital parameters:"},
    {"  Aphelion radius meters: ", &eah, Form::e, 5},
    {"  Perihelion radius meters: ", &eph, Form::e, 5},
    {"  Expected max orbital velocity m/s: ", &epv, Form::e, 3},
    {"  Expected min orbital velocity m/s: ", &eav, Form::e, 3},
    {"  Initial Computed Orbital velocity m/s: ", &iov, Form::e, 3},
}};
// Four rows make two lines, each with its maximum and minimum.
constexpr auto baseline_results = join(results, std::array<Row, 4>{{
                                                    {"  Radius meters max: ", &maxr, Form::e, 5, same_line},
                                                    {", min = ", &minr, Form::e, 5},
                                                    {"  Velocity m/s max: ", &maxv, Form::e, 3, same_line},
                                                    {", min = ", &minv, Form::e, 3},
                                                }});

// A report's three parts, in the order of Part.
using Layout = std::array<Rows, 3>;

// Each form fits its figure, every figure is known by the time its part goes
// out, and every part ends a line and a write.
consteval bool well_formed(const Layout& layout) {
  for (std::size_t part = 0; part < layout.size(); ++part) {
    for (const Row& row : layout[part]) {
      // A row without a figure must have Form::none, Form::s needs a figure with a non-empty text,
      // and the number forms need one with a function. text relies on this when it follows the
      // pointers.
      const bool fits = row.figure == nullptr ? row.form == Form::none
                        : row.form == Form::s ? row.figure->number == nullptr && !row.figure->text.empty()
                                              : row.form != Form::none && row.figure->number != nullptr;
      // Only E and F use a precision; other rows must leave it at 0.
      const bool digits = row.form == Form::e || row.form == Form::f ? row.precision >= 0 : row.precision == 0;
      // The figure's Part is compared with the index of the row's part: milliseconds (2) among the
      // results (1) stops the build, while dt (0) there would pass.
      if (!fits || !digits || (row.figure != nullptr && static_cast<std::size_t>(row.figure->known) > part)) {
        return false;
      }
    }
    // A last row with same_line would leave lines with text it never stores, and same_write would
    // announce a line that does not come. An empty part is allowed.
    if (!layout[part].empty() && layout[part].back().then != Then::new_line) {
      return false;
    }
  }
  return true;
}

// The spans point into the constant tables above, which live as long as the program. The empty
// third part of the other two layouts is what makes timed false for them.
constexpr Layout simulator{simulator_head, simulator_results, simulator_time};
constexpr Layout energy{energy_head, energy_results, {}};
constexpr Layout baseline{baseline_head, baseline_results, {}};
static_assert(well_formed(simulator) && well_formed(energy) && well_formed(baseline));

constexpr const Layout& layout(Report report) {
  switch (report) {
    case Report::simulator:
      return simulator;
    case Report::energy:
      return energy;
    case Report::baseline:
      return baseline;
  }
  std::abort();  // not a Report
}

// The Part's value is the index, so its enumerators and a Layout's entries must keep the same
// order.
constexpr Rows rows(Report report, Part part) { return layout(report)[static_cast<std::size_t>(part)]; }

std::string text(const Row& row, const ReportValues& values) {
  switch (row.form) {
    // The figure may be null here and must not be touched.
    case Form::none:
      return {};
    case Form::s:
      return std::string{row.figure->text};
    case Form::e:
      return format_e(row.figure->number(values), row.precision);
    case Form::f:
      return format_f(row.figure->number(values), row.precision);
    case Form::i:
      return format_i(static_cast<std::int64_t>(row.figure->number(values)));
  }
  std::abort();  // not a Form
}

// The part's lines, each with whether it goes out with the next.
struct Line {
  std::string text;
  bool fixed = true;  // holds no figure known only after the clock
  // The next line belongs to the same write.
  bool joins_next = false;
};

// Gathers rows into one Line until a row does not ask for same_line. The simulator's time part
// gives two lines from three rows: an empty one with joins_next set, and the time with fixed
// false.
std::vector<Line> lines(Rows part_rows, const ReportValues& values) {
  std::vector<Line> done;
  Line line;
  for (const Row& row : part_rows) {
    line.text.append(row.label);
    line.text += text(row, values);
    // One figure known only after the clock marks the whole line, whatever rows follow on it.
    line.fixed = line.fixed && (row.figure == nullptr || row.figure->known != Part::after_clock);
    if (row.then != Then::same_line) {
      line.joins_next = row.then == Then::same_write;
      done.push_back(std::move(line));
      // Resets the flags as well as the moved-from text, so nothing carries over into the next
      // line.
      line = {};
    }
  }
  return done;
}

}  // namespace

std::vector<std::string> report_part(Report report, Part part, const ReportValues& values) {
  std::vector<std::string> writes;
  // Holds the previous line's joins_next. It starts false, so writes has an entry before back() is
  // used.
  bool joined = false;
  for (const Line& line : lines(rows(report, part), values)) {
    if (joined) {
      writes.back() += "\n" + line.text;
    } else {
      writes.push_back(line.text);
    }
    joined = line.joins_next;
  }
  return writes;
}

bool timed(Report report) { return !rows(report, Part::after_clock).empty(); }

std::string fixed_report(Report report, const RunSettings& settings, const RunResult& result) {
  // The time stays 0: the timing line is still rendered, but it is not fixed and gets dropped
  // below. The empty line before it holds no figure and is kept.
  const ReportValues values{.settings = settings, .result = result};
  std::string report_text;
  for (const Rows part_rows : layout(report)) {
    for (const Line& line : lines(part_rows, values)) {
      if (line.fixed) {
        report_text += line.text + "\n";
      }
    }
  }
  return report_text;
}

std::vector<PrintedFigure> printed_figures(Report report, const RunResult& result) {
  // Default settings will do, as the figures let through below read only the result.
  const ReportValues values{.settings = {}, .result = result};
  std::vector<PrintedFigure> printed;
  for (const Row& row : rows(report, Part::after_run)) {
    // Skips plain labels and any figure known before the run, which may depend on the settings.
    if (row.figure != nullptr && row.figure->known == Part::after_run) {
      printed.push_back({row.figure->name, row.figure->number(values), row.form, text(row, values)});
    }
  }
  return printed;
}

std::vector<std::string> printed_texts(Report report, const RunResult& result) {
  std::vector<std::string> texts;
  // The reference is not const so that each text can be moved out of the temporary list.
  for (PrintedFigure& figure : printed_figures(report, result)) {
    texts.push_back(std::move(figure.text));
  }
  return texts;
}

}  // namespace helioloop
