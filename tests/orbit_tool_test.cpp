// helioloop-orbit run for real: its summary against helioloop-runhex's bits
// for each program's settings, its rows sampled and timed as asked, and every
// bad command line refused with one line before anything runs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dynamics/methods.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "dynamics/vect3d.hpp"
#include "launch.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::lines;

const std::string tools_dir = HELIOLOOP_TOOLS_DIR;

test::Outcome orbit(std::vector<std::string> args, test::Launch launch = {}) {
  launch.args = std::move(args);
  return test::run(tools_dir + "/helioloop-orbit", launch);
}

std::string hex_text(double value) {
  char hex[64];
  std::snprintf(hex, sizeof hex, "%a", value);
  return hex;
}

// helioloop-runhex's fields of one program, "maxr 0x1.1b4...p+37 ..." after
// its name, as text.
std::vector<std::string> runhex_fields(const std::string& program) {
  static const test::Outcome runhex = test::run(tools_dir + "/helioloop-runhex", {});
  for (const std::string& line : lines(runhex.out)) {
    if (line.rfind(program + " maxr ", 0) == 0) {
      std::vector<std::string> words;
      std::stringstream in{line.substr(program.size())};
      for (std::string word; in >> word;) {
        words.push_back(word);
      }
      return words;
    }
  }
  ADD_FAILURE() << "no line for " << program << " in:\n" << runhex.out;
  return {};
}

class OrbitSummary : public ::testing::TestWithParam<Program> {};

// The program's step and form given as options, the method the programs'
// own: the summary row is the program's run, to the bit of every extreme.
TEST_P(OrbitSummary, IsTheProgramsRunToTheBit) {
  const RunSettings& settings = GetParam().settings;
  const test::Outcome summary = orbit({"--summary", "--step", std::to_string(static_cast<int>(settings.dt)), "--form",
                                       settings.form == VelocityUpdate::folded ? "folded" : "stepwise"});
  ASSERT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.err, "");
  const std::vector<std::string> rows = lines(summary.out);
  ASSERT_EQ(rows.size(), 2U) << summary.out;
  EXPECT_EQ(rows[0], "iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J,energy_error_percent,force_evaluations");
  const std::vector<double> row = test::csv_numbers(rows[1]);
  ASSERT_EQ(row.size(), 9U) << rows[1];

  const std::vector<std::string> runhex = runhex_fields(GetParam().name);
  ASSERT_EQ(runhex.size(), 14U);
  const char* const names[] = {"maxr", "minr", "maxv", "minv", "maxe", "mine"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(runhex[2 * i], names[i]);
    // The baseline tracks no energy: its maxe and mine are start values.
    if (GetParam().settings.track_energy || i < 4) {
      EXPECT_EQ(hex_text(row[i + 1]), runhex[2 * i + 1]) << names[i];
    }
  }
  EXPECT_EQ(runhex[12], "iterations");
  EXPECT_EQ(rows[1].substr(0, rows[1].find(',')), runhex[13]);
  EXPECT_EQ(test::bits(row[7]), test::bits(std::fabs(row[5] - row[6]) * 100 / std::fabs(row[5])));
}

INSTANTIATE_TEST_SUITE_P(Programs, OrbitSummary, ::testing::ValuesIn(programs::table),
                         [](const auto& info) { return info.param.short_name(); });

// The summary row of a command line, as numbers.
std::vector<double> summary_of(std::vector<std::string> args) {
  args.emplace_back("--summary");
  const test::Outcome summary = orbit(args);
  EXPECT_EQ(summary.status, 0) << summary.err;
  const std::vector<std::string> rows = lines(summary.out);
  return rows.size() == 2 ? test::csv_numbers(rows[1]) : std::vector<double>{};
}

TEST(OrbitSummaryOptions, ChangeTheRunAsNamed) {
  const std::vector<double> year = summary_of({});
  ASSERT_EQ(year.size(), 9U);
  EXPECT_EQ(year[0], 3155760);

  // Half a Julian year of 10 s steps: 1577880 whole steps.
  const std::vector<double> half = summary_of({"--years", "0.5"});
  ASSERT_EQ(half.size(), 9U);
  EXPECT_EQ(half[0], 1577880);
  // Shorter than a step: the one step the loop always makes.
  const std::vector<double> none = summary_of({"--years", "0"});
  ASSERT_EQ(none.size(), 9U);
  EXPECT_EQ(none[0], 0);
  EXPECT_EQ(none[1], none[2]) << "one step: one radius";

  // Explicit Euler's energy error is hundreds of times the programs' and its
  // energy climbs above the start's.
  const std::vector<double> expl = summary_of({"--method", "explicit"});
  ASSERT_EQ(expl.size(), 9U);
  EXPECT_EQ(expl[0], year[0]);
  EXPECT_GT(expl[7], 300 * year[7]);
  EXPECT_GT(expl[5], energy(eah, aphelion_speed));

  // The error is of first order: a tenth of the step, a tenth of the error.
  const std::vector<double> fine = summary_of({"--step", "1"});
  ASSERT_EQ(fine.size(), 9U);
  EXPECT_EQ(fine[0], 31557600);
  EXPECT_NEAR(fine[7] * 10 / year[7], 1, 0.01);
}

struct RowsCase {
  const char* name;
  std::vector<std::string> args;
  double dt;
  std::int64_t every;
  std::int64_t steps;  // of the run, worked out by hand
  bool deviation;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class OrbitRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(OrbitRows, StartThenEveryNthStepAndTheLast) {
  const RowsCase& c = GetParam();
  const test::Outcome run = orbit(c.args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> all = lines(run.out);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0], std::string{"time_days,radius_m,speed_m_s,energy_J,"} +
                        (c.deviation ? "energy_deviation_relative,energy_deviation_percent," : "") +
                        "x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
  const std::int64_t rows = c.steps / c.every + (c.steps % c.every != 0 ? 1 : 0);
  ASSERT_EQ(static_cast<std::int64_t>(all.size()) - 2, rows);
  const double start_energy = energy(eah, aphelion_speed);
  const std::size_t state_at = c.deviation ? 6 : 4;
  for (std::int64_t i = 0; i <= rows; ++i) {
    SCOPED_TRACE(all[static_cast<std::size_t>(i + 1)]);
    const std::vector<double> row = test::csv_numbers(all[static_cast<std::size_t>(i + 1)]);
    ASSERT_EQ(row.size(), state_at + 6);
    const std::int64_t step = i < rows ? i * c.every : c.steps;
    EXPECT_DOUBLE_EQ(row[0], static_cast<double>(step) * c.dt / 86400);
    EXPECT_GT(row[1], 1.4e11);
    EXPECT_LT(row[1], 1.6e11);
    EXPECT_EQ(test::bits(row[3]), test::bits(energy(row[1], row[2])));
    // The state's components are those the radius and speed were taken of.
    const Vect3d pos{row[state_at], row[state_at + 1], row[state_at + 2]};
    const Vect3d vel{row[state_at + 3], row[state_at + 4], row[state_at + 5]};
    EXPECT_EQ(test::bits(row[1]), test::bits(pos.mag()));
    EXPECT_EQ(test::bits(row[2]), test::bits(vel.mag()));
    EXPECT_EQ(pos.z, 0);
    EXPECT_EQ(vel.z, 0);
    if (i == 0) {
      EXPECT_EQ(pos.x, eah);
      EXPECT_EQ(pos.y, 0);
      EXPECT_EQ(vel.x, 0);
      EXPECT_EQ(vel.y, aphelion_speed);
    }
    if (c.deviation) {
      const double relative = (row[3] - start_energy) / std::fabs(start_energy);
      EXPECT_EQ(test::bits(row[4]), test::bits(relative));
      EXPECT_EQ(test::bits(row[5]), test::bits(relative * 100));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrbitRows,
    ::testing::Values(
        // 3155761 steps of 10 s, a row every 8640: one a day and the last.
        RowsCase{"defaults", {}, 10, 8640, 3155761, false},
        // 631152 steps end exactly on the span: one more follows.
        RowsCase{
            "explicit_two_years", {"--step", "100", "--years", "2", "--method", "explicit"}, 100, 864, 631153, false},
        RowsCase{
            "every_step_with_deviation", {"--years", "0.001", "--every=1", "--energy-deviation"}, 10, 1, 3156, true},
        // A step that does not divide the day: the nearest count of steps.
        RowsCase{"odd_step", {"--step", "7", "--years", "0.01", "--form", "stepwise"}, 7, 12343, 45083, false},
        // Steps longer than a day: a row each (the nearest count, 0, would be none).
        RowsCase{"longer_than_a_day", {"--step", "180000"}, 180000, 1, 176, false},
        RowsCase{"more_than_the_run",
                 {"--every", "9223372036854775807", "--step", "1000"},
                 1000,
                 9223372036854775807,
                 31558,
                 false}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(OrbitRowsOptions, ExplicitEulerDriftsWhereTheProgramsStepComesBack) {
  const auto last_deviation = [](std::vector<std::string> args) {
    args.insert(args.end(), {"--step", "100", "--years", "10", "--energy-deviation", "--every", "100000000"});
    const test::Outcome run = orbit(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> all = lines(run.out);
    const std::vector<double> row = all.size() == 3 ? test::csv_numbers(all[2]) : std::vector<double>{};
    return row.size() == 12 ? row[5] : test::nan;
  };
  // In percent: ten years of 100 s steps.
  const double semi = last_deviation({});
  EXPECT_LT(std::fabs(semi), 1e-3);
  EXPECT_GT(last_deviation({"--method", "explicit"}), 100 * std::fabs(semi));
}

TEST(OrbitCommandLine, RefusesBadArgumentsWithOneLineNamingThem) {
  struct Case {
    std::vector<std::string> args;
    const char* named;  // in the one line
  };
  const Case cases[] = {
      {{"--step", "0"}, "--step '0'"},
      {{"--step", "-10"}, "--step '-10'"},
      {{"--step", "nan"}, "--step 'nan'"},
      {{"--step", "inf"}, "--step 'inf'"},
      {{"--step", "1e400"}, "--step '1e400'"},
      {{"--step", "10s"}, "--step '10s'"},
      {{"--step", " 10"}, "--step ' 10'"},
      {{"--step", ""}, "--step ''"},
      {{"--step"}, "'--step' needs a value"},
      {{"--years", "-1"}, "--years '-1'"},
      {{"--years", "nan"}, "--years 'nan'"},
      {{"--years", "-inf"}, "--years '-inf'"},
      // A span whose seconds overflow: said so, whatever the step.
      {{"--years", "1e308"}, "--years '1e308': the span in seconds is not finite"},
      {{"--step", "1e300", "--years", "6e300"}, "--years '6e300': the span in seconds is not finite"},
      {{"--days", "1e305"}, "--days '1e305': the span in seconds is not finite"},
      {{"--days", "-1"}, "--days '-1': the span must be 0 or more"},
      {{"--seconds", "nan"}, "--seconds 'nan' is not a decimal number"},
      {{"--orbits", "1.5"}, "--orbits '1.5': N is a whole number of periods"},
      {{"--orbits", "1", "--state", "1.521e11,0,0,0,50000,0"}, "--orbits '1': the start's orbit is unbound"},
      {{"--years", "1", "--seconds", "5"}, "--years '1' and --seconds '5' both set the span: give one"},
      {{"--step", "1e-6", "--days", "100"},
       "--step '1e-6' --days '100': more than 2147483648 steps, which the run's 32-bit counter cannot count; "
       "--step 0.00403 or more, or --days 0.0248 or less, would be accepted"},
      {{"--step", "1", "--orbits", "100"}, "--step '1' --orbits '100': more than 2147483648 steps"},
      {{"--step", "1e400"}, "--step '1e400' overflows a double"},
      {{"--step", "1e-400"}, "--step '1e-400' is below the smallest positive double"},
      {{"--years", "1e-400"}, "--years '1e-400' is below the smallest positive double"},
      {{"--step", "-1e-400"}, "--step '-1e-400': the step must be greater than 0"},
      {{"--step", "0x10"}, "--step '0x10' is not a decimal number"},
      {{"--step", "10", "--step", "0"}, "--step '0': the step must be greater than 0"},
      {{"--every", "0"}, "--every '0'"},
      {{"--every", "-1"}, "--every '-1'"},
      {{"--every", "1.5"}, "--every '1.5'"},
      {{"--every", "99999999999999999999"}, "--every '99999999999999999999'"},
      {{"--method", "implicit"}, "--method 'implicit'"},
      {{"--form", "Folded"}, "--form 'Folded'"},
      {{"--method", "leapfrog", "--tolerance", "1e-9"}, "--tolerance sets gauss-radau15's step control"},
      {{"--method", "gauss-radau15", "--tolerance", "-1"}, "--tolerance '-1': the tolerance must be greater than 0"},
      {{"--method", "wisdom-holman", "--form", "folded"}, "--form sets a fixed-step method's velocity update"},
      {{"--output"}, "'--output' needs a value"},
      {{"--output="}, "'--output' needs a file name"},
      {{"--summary=yes"}, "'--summary' takes no value"},
      {{"--summary", "--every", "5"}, "--every"},
      {{"--energy-deviation", "--summary"}, "--energy-deviation"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-s"}, "unexpected argument '-s'"},
      {{"10"}, "unexpected argument '10'"},
      // Steps beyond the 32-bit counter: far beyond, and just beyond, where
      // the steps are counted.
      {{"--step", "1e-9"},
       "--step '1e-9' --years '1': more than 2147483648 steps, which the run's 32-bit counter cannot count; "
       "--step 0.0148 or more, or --years 6.79e-08 or less, would be accepted"},
      {{"--step", "1", "--years", "68.05"}, "--step '1' --years '68.05': more than 2147483648 steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    test::expect_refused(orbit(c.args), "helioloop-orbit", c.named);
  }
}

// As the page says: the last of a repeated option counts, and a refused
// value before it is no refusal.
TEST(OrbitCommandLine, TheLastOfARepeatedOptionCounts) {
  const std::vector<double> year = summary_of({});
  ASSERT_EQ(year.size(), 9U);
  EXPECT_EQ(summary_of({"--step", "0", "--step=10", "--years", "-1", "--years", "1"}), year);
  EXPECT_EQ(summary_of({"--step", "5", "--method", "bogus", "--method", "semi-implicit", "--step", "10"}), year);
}

TEST(OrbitCommandLine, HelpAndVersionGoToStandardOutput) {
  const test::Outcome help = orbit({"--step", "5", "--help", "--bogus"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: helioloop-orbit [OPTION]...\n", 0), 0U) << help.out;
  for (const char* option : {"--step SECONDS", "--years Y", "--method semi-implicit|explicit", "--form folded|stepwise",
                             "--every N", "--energy-deviation", "--summary", "--output FILE", "--help", "--version"}) {
    EXPECT_NE(help.out.find("\n  " + std::string{option}), std::string::npos) << option;
  }
  const test::Outcome version = orbit({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "helioloop-orbit (helioloop) " HELIOLOOP_VERSION "\n");

  const test::Outcome lost = orbit({"--help"}, {.out = test::Stdout::dev_full});
  EXPECT_EQ(lost.status, 101);
  EXPECT_EQ(lost.err, "helioloop-orbit: failed printing to stdout: No space left on device (os error 28)\n");
}

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/helioloop-orbit-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::remove((dir_ + "/orbit.csv").c_str());
    ::rmdir(dir_.c_str());
  }
  std::string dir_;
};

TEST_F(OutputFile, HoldsWhatStandardOutputWould) {
  const std::vector<std::string> args = {"--step", "1000", "--energy-deviation"};
  const test::Outcome to_stdout = orbit(args);
  ASSERT_EQ(to_stdout.status, 0);
  std::vector<std::string> with_file = args;
  with_file.insert(with_file.end(), {"--output", dir_ + "/orbit.csv"});
  // An older, longer file is replaced, not written over.
  std::ofstream{dir_ + "/orbit.csv"} << std::string(2 * to_stdout.out.size(), 'x');
  const test::Outcome to_file = orbit(with_file);
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(to_file.err, "");
  std::ifstream in{dir_ + "/orbit.csv"};
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>{in}, {}), to_stdout.out);
}

TEST_F(OutputFile, IsLeftAsItWasByARunGoneNonFinite) {
  const std::string path = dir_ + "/orbit.csv";
  std::ofstream{path} << "old\n";
  const test::Outcome run = orbit({"--step", "1e300", "--output", path});
  EXPECT_EQ(run.status, 3);
  std::ifstream in{path};
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>{in}, {}), "old\n");
}

TEST_F(OutputFile, ThatCannotBeWrittenEndsIt101) {
  const test::Outcome missing = orbit({"--summary", "--output", dir_ + "/no/orbit.csv"});
  EXPECT_EQ(missing.status, 101);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "helioloop-orbit: cannot open '" + dir_ +
                             "/no/orbit.csv' for writing: No such file or directory (os error 2)\n");
  const test::Outcome full = orbit({"--summary", "--output", "/dev/full"});
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(full.err, "helioloop-orbit: failed printing to '/dev/full': No space left on device (os error 28)\n");
}

// The header's names to their columns, and a row's field by name.
struct Table {
  std::vector<std::string> names;
  std::vector<std::vector<double>> rows;

  [[nodiscard]] std::size_t column(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        return i;
      }
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  [[nodiscard]] double at(std::size_t row, const std::string& name) const { return rows.at(row).at(column(name)); }
};

Table table_of(const test::Outcome& run) {
  Table t;
  const std::vector<std::string> all = lines(run.out);
  if (all.empty()) {
    return t;
  }
  std::stringstream header{all[0]};
  for (std::string name; std::getline(header, name, ',');) {
    t.names.push_back(name);
  }
  for (std::size_t i = 1; i < all.size(); ++i) {
    t.rows.push_back(test::csv_numbers(all[i]));
    EXPECT_EQ(t.rows.back().size(), t.names.size()) << all[i];
  }
  return t;
}

Table run_table(std::vector<std::string> args) {
  const test::Outcome run = orbit(std::move(args));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return table_of(run);
}

// Each way of giving the default start and masses is the default run, byte
// for byte.
TEST(OrbitStarts, TheDefaultsGivenOutrightAreTheDefaultRun) {
  const std::vector<std::string> base = {"--step", "1000", "--energy-deviation"};
  const test::Outcome plain = orbit(base);
  ASSERT_EQ(plain.status, 0);
  const std::vector<std::vector<std::string>> same = {
      {"--body", "earth"},
      {"--aphelion", "1.521e11", "--perihelion", "1.47095e11"},
      {"--central-mass", "1.9885e30", "--body-mass", "5.9722e24"},
      {"--state", "1.521e11,0,0,0,29291.245568309667,0"},
      {"--method", "semi-implicit", "--form", "folded"},
  };
  for (const std::vector<std::string>& extra : same) {
    SCOPED_TRACE(extra[0]);
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    const test::Outcome run = orbit(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
  }
}

// Other starts, held to what they must be: the start row is the start, the
// exact orbit's own error there is zero, and a small step stays near it.
TEST(OrbitStarts, ABodyAnOrbitOrAStateOfOnesOwn) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    double x0, vy0, vz0;   // of the start row
    double mass, central;  // kg, as the start row's energy has them
    double worst;          // m, the position error a year of 1000 s steps may reach
  };
  const double au = 149597870700;
  const Case cases[] = {
      {"mars", {"--body", "mars"}, 249.3e9, eov(G, sunmass, 249.3e9, 206.7e9), 0, 0.642e24, sunmass, 1e8},
      {"axis",
       {"--semi-major-axis", "2e11", "--eccentricity", "0.25", "--central-mass", "3e30"},
       2.5e11,
       eov(G, 3e30, 2.5e11, 1.5e11),
       0,
       earthmass,
       3e30,
       1e8},
      {"gm",
       {"--gm", "4e20", "--aphelion", "2e11", "--perihelion", "1e11"},
       2e11,
       eov(G, 4e20 / G, 2e11, 1e11),
       0,
       earthmass,
       4e20 / G,
       1e9},
      {"tilted",
       {"--state", "2e11,0,0,0,20000,10000", "--body-mass", "6.4e23"},
       2e11,
       20000,
       10000,
       6.4e23,
       sunmass,
       1e8},
      {"halley",
       {"--body", "halley", "--years", "0.1"},
       35.28491 * au,
       eov(G, sunmass, 35.28491 * au, 0.575158 * au),
       0,
       2.2e14,
       sunmass,
       1e5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--step", "1000", "--exact-error", "--elements"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Table t = run_table(args);
    ASSERT_GT(t.rows.size(), 2U);
    EXPECT_EQ(t.at(0, "time_days"), 0);
    EXPECT_EQ(t.at(0, "x_m"), c.x0);
    EXPECT_EQ(t.at(0, "vy_m_s"), c.vy0);
    EXPECT_EQ(t.at(0, "vz_m_s"), c.vz0);
    EXPECT_EQ(test::bits(t.at(0, "energy_J")), test::bits(energy(t.at(0, "radius_m"), t.at(0, "speed_m_s"), c.mass,
                                                                 potential_factor(c.mass, c.central))));
    EXPECT_EQ(t.at(0, "position_error_m"), 0);
    EXPECT_EQ(t.at(0, "radius_error_m"), 0);
    EXPECT_EQ(t.at(0, "phase_error_rad"), 0);
    EXPECT_EQ(t.at(0, "normal_error_m"), 0);
    double worst = 0;
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      const double total = t.at(i, "position_error_m");
      // |r| - |r_e| is at most |r - r_e|; the plane is kept to rounding.
      EXPECT_LE(std::fabs(t.at(i, "radius_error_m")), total * (1 + 1e-12));
      EXPECT_LE(std::fabs(t.at(i, "normal_error_m")), 1e-3);
      worst = std::fmax(worst, total);
    }
    EXPECT_GT(worst, 0);
    EXPECT_LT(worst, c.worst);
    const double e0 = t.at(0, "e");
    EXPECT_NEAR(t.at(t.rows.size() - 1, "e"), e0, 1e-3);
  }
}

// Each method by its name, and what each must show over a year of 1000 s
// steps beside the exact orbit: the symplectic ones keep a, the Euler steps
// lose position as first-order methods do, the fourth-order ones barely.
TEST(OrbitMethods, EveryNameRunsAndShowsItsOrder) {
  struct Case {
    const char* method;
    double largest_error;  // m, at most
    double drift;          // m, |a_end - a_start| at most
  };
  const Case cases[] = {
      {"semi-implicit", 1e8, 1e3}, {"explicit", 2e10, 1e10}, {"leapfrog", 1e5, 1e2}, {"rk4", 1, 1}, {"yoshida4", 1, 1},
  };
  ASSERT_EQ(std::size(cases), std::size(method_names));
  std::vector<double> errors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const Table t =
        run_table({"--summary", "--step", "1000", "--years", "3", "--method", c.method, "--exact-error", "--elements"});
    ASSERT_EQ(t.rows.size(), 1U);
    EXPECT_EQ(t.names.at(t.names.size() - 2), "perihelion_precession_rad_per_orbit");
    EXPECT_LT(t.at(0, "largest_position_error_m"), c.largest_error);
    EXPECT_LT(std::fabs(t.at(0, "semi_major_axis_drift_m")), c.drift);
    errors.push_back(t.at(0, "largest_position_error_m"));
  }
  // Each name is its own integrator.
  for (std::size_t i = 0; i < errors.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(errors[i], errors[j]) << i << " " << j;
    }
  }
}

// The methods with runs of their own. The map is the Kepler drift alone:
// at a 10-day step the Earth's orbit is kept to round-off for a decade, as
// no fixed-step method at that step keeps it. Gauss-Radau keeps Halley's
// eccentric orbit over a whole period in some three hundred steps, and
// ends at the span exactly.
TEST(OrbitOwnRuns, KeepTheExactOrbit) {
  const Table wh =
      run_table({"--summary", "--step", "864000", "--years", "10", "--method", "wisdom-holman", "--exact-error"});
  ASSERT_EQ(wh.rows.size(), 1U);
  EXPECT_EQ(wh.at(0, "iterations"), 365);
  EXPECT_LT(wh.at(0, "largest_position_error_m"), 1);
  const Table yoshida =
      run_table({"--summary", "--step", "864000", "--years", "10", "--method", "yoshida4", "--exact-error"});
  EXPECT_GT(yoshida.at(0, "largest_position_error_m"), 1e6);

  const Table gr =
      run_table({"--summary", "--body", "halley", "--orbits", "1", "--method", "gauss-radau15", "--exact-error"});
  ASSERT_EQ(gr.rows.size(), 1U);
  EXPECT_LT(gr.at(0, "iterations"), 1000);
  EXPECT_LT(gr.at(0, "largest_position_error_m"), 1);
  EXPECT_LT(std::fabs(gr.at(0, "energy_error_percent")), 1e-10);
  const Table rows = run_table({"--body", "halley", "--days", "1000", "--method", "gauss-radau15"});
  ASSERT_GT(rows.rows.size(), 2U);
  EXPECT_EQ(rows.at(rows.rows.size() - 1, "time_days"), 1000);
}

// The summary's last column counts every evaluation of the force, as
// helioloop-system's does: a fixed-step method's forces a step times its
// steps, one more at the start where its first force is the last one's; the
// map's one a step and the start's; gauss-radau15's whatever its corrector
// and its rejected steps made, which helioloop-system's run of the same
// problem (the body a test particle) counts too.
TEST(OrbitSummary, CountsEveryForceEvaluation) {
  struct Case {
    const char* method;
    int forces;  // a step
    int first;   // before the first step
  };
  const Case cases[] = {{"semi-implicit", 1, 0}, {"explicit", 1, 0}, {"leapfrog", 1, 1},
                        {"rk4", 4, 0},           {"yoshida4", 3, 1}, {"wisdom-holman", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // 10 days of 3 hours, and the first step past them: 81 steps.
    const Table t = run_table({"--summary", "--step", "10800", "--days", "10", "--method", c.method, "--exact-error"});
    ASSERT_EQ(t.rows.size(), 1U);
    EXPECT_EQ(t.names.back(), "force_evaluations");
    EXPECT_EQ(t.at(0, "iterations"), 80);
    EXPECT_EQ(t.at(0, "force_evaluations"), 81 * c.forces + c.first);
  }

  // Most of a period from aphelion, perihelion and its short steps included.
  const std::string span = "2e9";
  const std::vector<std::string> halley = {"--body", "halley", "--method", "gauss-radau15"};
  std::vector<std::string> args = halley;
  args.insert(args.end(), {"--seconds", span, "--summary"});
  const Table own = run_table(args);
  ASSERT_EQ(own.rows.size(), 1U);
  args = halley;
  args.insert(args.end(), {"--days", "0"});
  const Table start = run_table(args);
  ASSERT_FALSE(start.rows.empty());
  const auto figure = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::string{text};
  };
  std::string bodies =
      "name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\nsun," + figure(G * sunmass) + ",0,0,0,0,0,0\nhalley,0";
  for (const char* name : {"x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s"}) {
    bodies += "," + figure(start.at(0, name));
  }
  const std::string file = ::testing::TempDir() + "/halley-bodies.csv";
  std::ofstream{file} << bodies << "\n";
  test::Launch launch;
  launch.args = {"--bodies", file, "--method", "gauss-radau15", "--seconds", span, "--summary"};
  const test::Outcome system = test::run(tools_dir + "/helioloop-system", launch);
  ASSERT_EQ(system.status, 0) << system.err;
  // steps,force_evaluations,... (a test particle's energy error is nan).
  const std::vector<std::string> its = lines(system.out);
  ASSERT_EQ(its.size(), 2U);
  ASSERT_EQ(its[0].rfind("steps,force_evaluations,", 0), 0U);
  std::stringstream row{its[1]};
  std::int64_t steps = 0, evaluations = 0;
  char comma = 0;
  ASSERT_TRUE(row >> steps >> comma >> evaluations) << its[1];
  EXPECT_EQ(steps, own.at(0, "iterations") + 1);
  EXPECT_EQ(evaluations, own.at(0, "force_evaluations"));
  // More than the accepted steps' 8 a step: the corrector iterates.
  EXPECT_GT(evaluations, 8 * steps);
}

// On a circle a symplectic method's error is its phase: the leapfrog's
// orbit keeps its radius to a few km and falls behind, so the distance is
// the phase's chord.
TEST(OrbitMethods, TheLeapfrogsErrorOnACircleIsItsPhase) {
  const Table t = run_table({"--semi-major-axis", "1.5e11", "--eccentricity", "0", "--method", "leapfrog", "--step",
                             "3600", "--years", "20", "--exact-error"});
  const std::size_t last = t.rows.size() - 1;
  const double total = t.at(last, "position_error_m");
  const double phase = t.at(last, "phase_error_rad");
  EXPECT_LT(phase, 0);
  EXPECT_NEAR(2 * 1.5e11 * std::sin(-phase / 2), total, 1e-3 * total);
  EXPECT_GT(total, 1000 * std::fabs(t.at(last, "radius_error_m")));
}

// Explicit Euler spirals out: energy and a grow every orbit. The leapfrog's
// a comes back.
TEST(OrbitMethods, ExplicitEulerGrowsWhereTheLeapfrogKeepsA) {
  const Table expl = run_table({"--step", "1000", "--years", "3", "--method", "explicit", "--elements"});
  const Table leap = run_table({"--step", "1000", "--years", "3", "--method", "leapfrog", "--elements"});
  const std::size_t last = expl.rows.size() - 1;
  const double a0 = expl.at(0, "a_m");
  EXPECT_GT(expl.at(last, "a_m") - a0, 1e7);
  EXPECT_GT(expl.at(last, "energy_J"), expl.at(0, "energy_J"));
  double leap_worst = 0;
  for (std::size_t i = 0; i < leap.rows.size(); ++i) {
    leap_worst = std::fmax(leap_worst, std::fabs(leap.at(i, "a_m") - a0));
  }
  EXPECT_LT(leap_worst, 1e5);
  EXPECT_LT(std::fabs(leap.at(leap.rows.size() - 1, "a_m") - a0), 1e3);
}

// From perihelion on +x, argp starts at 0 and the precession, negative,
// takes it round to near 2pi: the turn is followed, not taken as the
// difference.
TEST(OrbitSummaryErrors, ThePrecessionIsFollowedAcrossAFullTurn) {
  for (const char* method : {"semi-implicit", "leapfrog"}) {
    SCOPED_TRACE(method);
    const Table rows = run_table({"--state", "1.47095e11,0,0,0,30287.898643325065,0", "--method", method, "--step",
                                  "1000", "--years", "3", "--elements"});
    EXPECT_EQ(rows.at(0, "argp_rad"), 0);
    EXPECT_GT(rows.at(rows.rows.size() - 1, "argp_rad"), 6.28);
    const Table t = run_table({"--state", "1.47095e11,0,0,0,30287.898643325065,0", "--method", method, "--step", "1000",
                               "--years", "3", "--summary", "--elements"});
    const double precession = t.at(0, "perihelion_precession_rad_per_orbit");
    EXPECT_LT(precession, 0);
    EXPECT_GT(precession, -1e-6);
  }
}

// The summary's largest error is the rows' own, over every step.
TEST(OrbitSummaryErrors, TheLargestErrorIsTheRowsOwn) {
  const std::vector<std::string> run = {"--step", "1000", "--years", "2", "--method", "explicit", "--exact-error"};
  std::vector<std::string> rows_args = run;
  rows_args.insert(rows_args.end(), {"--every", "1"});
  const Table rows = run_table(rows_args);
  std::vector<std::string> summary_args = run;
  summary_args.emplace_back("--summary");
  const Table summary = run_table(summary_args);
  ASSERT_EQ(summary.rows.size(), 1U);
  double largest = 0;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    largest = std::fmax(largest, rows.at(i, "position_error_m"));
  }
  EXPECT_EQ(summary.at(0, "largest_position_error_m"), largest);
}

// The secular figures, not the swing: semi-implicit Euler on Mercury at
// 600 s swings argp by 1.9e-3 rad and a by 10^7 m within each orbit, where
// its secular precession is -4.45e-7 rad an orbit (the means of argp over
// each period, fitted) and a keeps its mean. A circular start has no
// perihelion, and a run of under two orbits nothing to fit: empty fields,
// said on standard error.
TEST(OrbitSummaryErrors, AreSecular) {
  const std::vector<std::string> mercury = {"--body",  "mercury", "--step",    "600",
                                            "--years", "10",      "--summary", "--elements"};
  const Table t = run_table(mercury);
  ASSERT_EQ(t.rows.size(), 1U);
  EXPECT_NEAR(t.at(0, "perihelion_precession_rad_per_orbit"), -4.45e-7, 0.05 * 4.45e-7);
  EXPECT_LT(std::fabs(t.at(0, "semi_major_axis_drift_m")), 1e5);
  EXPECT_NEAR(t.at(0, "period_s"), 87.95 * 86400, 0.01 * 86400);

  struct Case {
    std::vector<std::string> args;
    std::string row_end;  // the row's last fields
    std::string said;
  };
  const Case cases[] = {
      {{"--semi-major-axis", "5.79e10", "--eccentricity", "0", "--step", "600", "--years", "1"},
       ",",
       "helioloop-orbit: no precession: the start's eccentricity, 7.744630548668443e-17, is below 0.001, where no "
       "perihelion is defined\n"},
      {{"--body", "mercury", "--step", "600", "--days", "170"},
       ",,",
       "helioloop-orbit: no secular drift or precession: the run makes 1.93307 of the start's periods, and they need "
       "two "
       "whole ones\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--summary", "--elements"});
    const test::Outcome run = orbit(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.said);
    const std::vector<std::string> all = lines(run.out);
    ASSERT_EQ(all.size(), 2U);
    // The secular fields end the row but for the count of evaluations.
    const std::string row = all[1].substr(0, all[1].rfind(','));
    EXPECT_EQ(row.substr(row.size() - c.row_end.size()), c.row_end);
    EXPECT_NE(row[row.size() - c.row_end.size() - 1], ',');
  }
}

// The extremes printed are met ones, never a tracker's start (-1e300 for
// the largest): here every energy lies below -1e300 J.
TEST(OrbitSummaryErrors, PrintNoTrackersStartValue) {
  const Table t = run_table({"--summary", "--state", "1000,0,0,0,2583,0", "--central-mass", "1e20", "--body-mass",
                             "1e295", "--step", "0.01", "--years", "1e-7"});
  ASSERT_EQ(t.rows.size(), 1U);
  EXPECT_LT(t.at(0, "maxe_J"), -1e301);
  EXPECT_LE(t.at(0, "mine_J"), t.at(0, "maxe_J"));
  EXPECT_GT(t.at(0, "energy_error_percent"), 0);
}

// Ends that are not a success, and one that is but is said.
TEST(OrbitEnds, ANonFiniteStateStopsTheRunWithStatus3) {
  for (const bool summary : {false, true}) {
    SCOPED_TRACE(summary ? "summary" : "rows");
    std::vector<std::string> args = {"--step", "1e300"};
    if (summary) {
      args.emplace_back("--summary");
    }
    const test::Outcome run = orbit(args);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err,
              "helioloop-orbit: step 1 (day 1.15741e+295) leaves x_m at -inf: the run is stopped there, with no row "
              "for that step\n");
    EXPECT_EQ(run.out.find("inf"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out;
    // The header, and the start's row where there are rows.
    EXPECT_EQ(lines(run.out).size(), summary ? 1U : 2U) << run.out;
  }
}

// The clock overflows before the state does: a time that is not finite is
// a state that is not, and no row shows it.
TEST(OrbitEnds, ANonFiniteTimeStopsTheRunWithStatus3) {
  for (const bool summary : {false, true}) {
    SCOPED_TRACE(summary ? "summary" : "rows");
    std::vector<std::string> args = {
        "--state", "1e150,0,0,0,1e-160,0", "--central-mass", "1e-100", "--step", "1e308", "--years", "5.6e300"};
    if (summary) {
      args.emplace_back("--summary");
    }
    const test::Outcome run = orbit(args);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err,
              "helioloop-orbit: step 2 (day inf) leaves time_days at inf: the run is stopped there, with no row for "
              "that step\n");
    EXPECT_EQ(run.out.find("inf"), std::string::npos) << run.out;
    EXPECT_EQ(lines(run.out).size(), summary ? 1U : 3U) << run.out;
  }
}

// The first step gone non-finite is the one named, however many follow.
TEST(OrbitEnds, TheFirstNonFiniteStepIsNamed) {
  const test::Outcome run = orbit({"--state", "1e-110,0,0,0,1,0", "--years", "1e-6", "--every", "1"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err,
            "helioloop-orbit: step 1 (day 0.000115741) leaves x_m at -inf: the run is stopped there, with no row for "
            "that step\n");
  EXPECT_EQ(lines(run.out).size(), 2U) << run.out;
}

TEST(OrbitEnds, AnUnboundOrbitIsSaidOnceAndTheRunGoesOn) {
  // One step of 1e8 s throws the Earth out; ten years of them stay out.
  for (const char* years : {"1", "10"}) {
    SCOPED_TRACE(years);
    const test::Outcome run = orbit({"--step", "1e8", "--years", years});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "helioloop-orbit: step 1 (day 1157.41) leaves the orbit unbound: its energy, 9.853141842567107e+35 J, "
              "is 0 or more; the run goes on\n");
    const Table t = table_of(run);
    EXPECT_EQ(t.rows.size(), std::string{years} == "1" ? 2U : 5U);
  }
  // An unbound start is said before the run.
  const test::Outcome escape = orbit({"--state", "1.521e11,0,0,0,50000,0", "--years", "0.01"});
  EXPECT_EQ(escape.status, 0);
  EXPECT_EQ(escape.err.find("helioloop-orbit: the start is unbound: its energy"), 0U) << escape.err;
  EXPECT_EQ(escape.err.find('\n'), escape.err.size() - 1) << escape.err;
}

// A bad start or mass, conflicting options, and the odd values every
// option may be given: one line naming the option, status 2.
TEST(OrbitEnds, BadStartsAndOddValuesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const std::string huge(100000, '9');
  const std::string shown = "'" + std::string(64, '9') + "'... (100000 bytes)";
  const Case cases[] = {
      {{"--eccentricity", "1", "--semi-major-axis", "1e11"}, "--eccentricity '1': the eccentricity must be"},
      {{"--aphelion", "1e11", "--perihelion", "2e11"}, "the perihelion 2e+11 m lies above the aphelion 1e+11 m"},
      {{"--aphelion", "1e11"}, "--aphelion needs --perihelion"},
      {{"--eccentricity", "0.1"}, "--eccentricity needs --semi-major-axis"},
      {{"--central-mass", "0"}, "--central-mass '0': the mass must be greater than 0"},
      {{"--body-mass", "-1"}, "--body-mass '-1': the mass must be greater than 0"},
      {{"--gm", "-0"}, "--gm '-0': GM must be greater than 0"},
      {{"--state", "0,0,0,1,2,3"}, "--state '0,0,0,1,2,3': the start is at the central body"},
      {{"--state", "1,2,3,4,5"}, "the state is six numbers"},
      {{"--state", "1,2,3,4,5,0x10"}, "its vz, '0x10', is no decimal number"},
      {{"--state", "1.5e308,1.5e308,0,0,1,0"}, "the start's radius is beyond the range of a double"},
      {{"--state", "1,0,0,1.5e308,1.5e308,0"}, "the start's speed is beyond the range of a double"},
      {{"--body", "earth", "--state", "1,0,0,0,1,0"}, "--body and --state both set the start"},
      {{"--central-mass", "1", "--gm", "1"}, "--central-mass and --gm both set the central body"},
      {{"--body", "pluto"}, "--body 'pluto': no such body; known: mercury, venus, earth"},
      {{"--method", "euler"},
       "--method 'euler': the method is one of semi-implicit, explicit, leapfrog, rk4, yoshida4"},
      {{"--exact-error", "--state", "1.521e11,0,0,0,50000,0"}, "--exact-error: the start has no exact orbit"},
      {{"--summary", "--elements", "--state", "1.521e11,0,0,0,50000,0"}, "--elements with --summary"},
      // 1e300, a subnormal, -0, hex, empty, a hundred thousand digits.
      // The energy itself beyond a double: about -4.4e308 J.
      {{"--body-mass", "1e300"}, "--body-mass '1e300': the start's energy, -inf J, is beyond the range of a double"},
      {{"--gm", "1e300"}, "--gm '1e300': the mass GM/G overflows a double"},
      {{"--aphelion", "1e300", "--perihelion", "1e-300"},
       "the speed at aphelion, 0 m/s, is below the smallest positive double"},
      {{"--semi-major-axis", "1e308", "--eccentricity", "0.9"},
       "the aphelion a(1 + e) is beyond the range of a double"},
      {{"--eccentricity", "1e300", "--semi-major-axis", "1e11"}, "--eccentricity '1e300'"},
      {{"--every", "1e300"}, "--every '1e300': N is a whole number"},
      {{"--central-mass", "5e-324"}, "G times the mass comes out as 0 m^3/s^2"},
      {{"--gm", "5e-324"}, "--gm '5e-324': G times the mass comes out as 5e-324"},
      {{"--body-mass", "5e-324"},
       "--body-mass '5e-324': the start's energy, -2.191601777e-315 J, is below the range of a double's normal"},
      // Its speed is a double, 5e171 m/s, but not its energy.
      {{"--semi-major-axis", "5e-324", "--eccentricity", "0"}, "the start's energy, -inf J, is beyond the range"},
      {{"--step", "5e-324"}, "--step '5e-324' --years '1': more than 2147483648 steps"},
      {{"--step", "-0"}, "--step '-0': the step must be greater than 0"},
      {{"--central-mass", "-0"}, "--central-mass '-0': the mass must be greater than 0"},
      {{"--perihelion", "-0", "--aphelion", "1e11"}, "--perihelion '-0': the perihelion must be greater than 0"},
      {{"--every", "-0"}, "--every '-0'"},
      {{"--body-mass", "0x10"}, "--body-mass '0x10' is not a decimal number"},
      {{"--semi-major-axis", "0x10", "--eccentricity", "0"}, "--semi-major-axis '0x10' is not a decimal number"},
      {{"--body", ""}, "--body '': no such body"},
      {{"--gm", ""}, "--gm '' is not a decimal number"},
      {{"--state", ""}, "--state '': the state is six numbers"},
      {{"--step", huge}, "--step " + shown + " overflows a double"},
      {{"--method", huge}, "--method " + shown + ": the method is one of"},
      {{"--central-mass", huge}, "--central-mass " + shown + " overflows a double"},
      {{"--state", huge}, "--state " + shown + ": the state is six numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    test::expect_refused(orbit(c.args), "helioloop-orbit", c.named);
  }
}

// Odd values that are numbers in range are taken as what they are.
TEST(OrbitEnds, OddValuesInRangeAreTakenAsTheyAre) {
  const std::vector<double> zero = summary_of({"--years", "0"});
  EXPECT_EQ(summary_of({"--years", "-0"}), zero);
  EXPECT_EQ(summary_of({"--years", "5e-324"}), zero);
  const std::vector<double> circle = summary_of({"--semi-major-axis", "1.5e11", "--eccentricity", "0"});
  EXPECT_EQ(summary_of({"--semi-major-axis", "1.5e11", "--eccentricity", "-0"}), circle);
  EXPECT_EQ(summary_of({"--semi-major-axis", "1.5e11", "--eccentricity", "5e-324"}), circle);
}

// Figures whose squares or products leave a double's range, though they
// do not: shown as what they are, and the run made.
TEST(OrbitEnds, FiguresBeyondASquaresRangeAreShownAsTheyAre) {
  // A subnormal speed, as its one component: the row's third field and its
  // ninth (the table reader here takes no subnormal).
  const test::Outcome slow = orbit({"--state", "1.5e11,0,0,0,4e-320,0", "--years", "0"});
  EXPECT_EQ(slow.status, 0);
  const std::vector<std::string> slow_rows = lines(slow.out);
  ASSERT_EQ(slow_rows.size(), 3U);
  EXPECT_EQ(slow_rows[1],
            "0,150000000000,3.999955468730732e-320,-5.2841410662473335e+33,150000000000,0,0,0,"
            "3.999955468730732e-320,0");

  const test::Outcome far = orbit({"--state", "1e200,0,0,0,3e4,0", "--years", "0"});
  EXPECT_EQ(far.status, 0) << far.err;
  const Table far_rows = table_of(far);
  ASSERT_EQ(far_rows.rows.size(), 2U);
  for (const std::vector<double>& row : far_rows.rows) {
    EXPECT_EQ(row[1], 1e200);
    // Kinetic only: the potential is some 10^-156 J.
    EXPECT_NEAR(row[3], 0.5 * earthmass * 9e8, 1e-15 * 0.5 * earthmass * 9e8);
  }

  // -G M m / r + m v^2 / 2 = -1.33e308 J, each term beyond a double's range
  // on the way.
  const Table heavy = run_table({"--body-mass", "3e299", "--years", "0", "--energy-deviation"});
  const double specific = energy(eah, aphelion_speed) / earthmass;
  EXPECT_NEAR(heavy.at(0, "energy_J"), specific * 3e299, 1e-14 * std::fabs(specific * 3e299));
  EXPECT_LT(std::fabs(heavy.at(1, "energy_deviation_relative")), 1e-8);
}

// Halley's comet from JPL's solution: aphelion 35.28 AU, perihelion 0.5752
// AU, a period of 75.92 years.
TEST(OrbitStarts, HalleyIsJPLsSolution) {
  const double au = 149597870700;
  const Table t = run_table(
      {"--body", "halley", "--orbits", "2", "--step", "3600", "--method", "leapfrog", "--summary", "--elements"});
  EXPECT_NEAR(t.at(0, "maxr_m") / au, 35.28, 0.01);
  EXPECT_NEAR(t.at(0, "minr_m") / au, 0.5752, 0.0005);
  EXPECT_NEAR(t.at(0, "period_s") / duration, 75.924, 0.01);
}

// The clock is the step count times the step: a row's time is one rounding
// from it, never a sum of steps that drifts.
TEST(OrbitRowsOptions, TheTimeIsTheStepCountTimesTheStep) {
  const Table t = run_table({"--step", "1.8", "--days", "1", "--every", "1000", "--method", "rk4"});
  // 48000 steps: the last one a row of its own.
  ASSERT_EQ(t.rows.size(), 49U);
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    EXPECT_EQ(test::bits(t.at(i, "time_days")), test::bits(static_cast<double>(i) * 1000 * 1.8 / 86400)) << i;
  }
}

// The command runs on the engine: every row's state is the one-body loop's
// with the correctly rounded power, bit for bit, for every method and
// form.
TEST(OrbitRows, AreTheLoopsStatesWithTheCorrectlyRoundedPower) {
  for (const MethodName& m : method_names) {
    for (const VelocityUpdate form : {VelocityUpdate::folded, VelocityUpdate::stepwise}) {
      SCOPED_TRACE(m.name);
      const bool folded = form == VelocityUpdate::folded;
      const Table t = run_table({"--method", m.name, "--step", "20000", "--years", "3", "--every", "1", "--form",
                                 folded ? "folded" : "stepwise", "--state", "1.4e11,2e10,1e10,-3000,29000,2000"});
      RunSettings settings = programs::simulator;
      settings.method = m.method;
      settings.form = form;
      settings.dt = 20000;
      settings.span = 3 * duration;
      settings.start = {{1.4e11, 2e10, 1e10}, {-3000, 29000, 2000}};
      std::vector<StepState> loop;
      run_orbit<native_power>(settings, [&](const StepState& s) { loop.push_back(s); });
      ASSERT_EQ(t.rows.size(), loop.size() + 1);
      for (std::size_t i = 0; i < loop.size(); ++i) {
        const StepState& s = loop[i];
        const double want[] = {s.pos.x, s.pos.y, s.pos.z, s.vel.x, s.vel.y, s.vel.z, s.r, s.v, s.e};
        const char* const names[] = {"x_m",    "y_m",      "z_m",       "vx_m_s",  "vy_m_s",
                                     "vz_m_s", "radius_m", "speed_m_s", "energy_J"};
        for (std::size_t k = 0; k < std::size(names); ++k) {
          ASSERT_EQ(test::bits(t.at(i + 1, names[k])), test::bits(want[k])) << "step " << i + 1 << " " << names[k];
        }
      }
    }
  }
}

// A run of a few seconds: progress on a terminal, overwritten in place and
// cleared; nothing where stderr is a pipe or with --quiet; the CSV the same.
TEST(OrbitProgress, OnlyOnATerminal) {
  const std::vector<std::string> args = {"--summary", "--exact-error", "--years", "1.5"};
  std::vector<std::string> quiet = args;
  quiet.emplace_back("--quiet");
  const test::Outcome piped = orbit(args);
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  const test::Outcome shown = orbit(args, {.stderr_terminal = true});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_NE(shown.err.find("\rhelioloop-orbit: "), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("% of 4733641 steps"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find('\n'), std::string::npos) << "no line left: " << shown.err;
  // Cleared: the last thing is blanks back to the line's start.
  ASSERT_FALSE(shown.err.empty());
  EXPECT_EQ(shown.err.back(), '\r');
  const std::size_t updates = static_cast<std::size_t>(std::count(shown.err.begin(), shown.err.end(), '%'));
  EXPECT_LE(static_cast<double>(updates), shown.wall_ms / 100 + 2);
  const test::Outcome silenced = orbit(quiet, {.stderr_terminal = true});
  EXPECT_EQ(silenced.err, "");
  EXPECT_EQ(silenced.out, piped.out);
}

}  // namespace
}  // namespace helioloop
