// helioloop-orbit run for real: its summary against helioloop-runhex's bits
// for each program's settings, its rows sampled and timed as asked, and every
// bad command line refused with one line before anything runs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launch.hpp"
#include "orbit.hpp"
#include "programs.hpp"
#include "test_support.hpp"
#include "vect3d.hpp"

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
  EXPECT_EQ(rows[0], "iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J,energy_error_percent");
  const std::vector<double> row = test::csv_numbers(rows[1]);
  ASSERT_EQ(row.size(), 8U) << rows[1];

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
  ASSERT_EQ(year.size(), 8U);
  EXPECT_EQ(year[0], 3155760);

  // Half a Julian year of 10 s steps: 1577880 whole steps.
  const std::vector<double> half = summary_of({"--years", "0.5"});
  ASSERT_EQ(half.size(), 8U);
  EXPECT_EQ(half[0], 1577880);
  // Shorter than a step: the one step the loop always makes.
  const std::vector<double> none = summary_of({"--years", "0"});
  ASSERT_EQ(none.size(), 8U);
  EXPECT_EQ(none[0], 0);
  EXPECT_EQ(none[1], none[2]) << "one step: one radius";

  // Explicit Euler's energy error is hundreds of times the programs' and its
  // energy climbs above the start's.
  const std::vector<double> expl = summary_of({"--method", "explicit"});
  ASSERT_EQ(expl.size(), 8U);
  EXPECT_EQ(expl[0], year[0]);
  EXPECT_GT(expl[7], 300 * year[7]);
  EXPECT_GT(expl[5], energy(eah, aphelion_speed));

  // The error is of first order: a tenth of the step, a tenth of the error.
  const std::vector<double> fine = summary_of({"--step", "1"});
  ASSERT_EQ(fine.size(), 8U);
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
      {{"--years", "1e308"}, "--years '1e308': more than 2147483648 steps"},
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
  ASSERT_EQ(year.size(), 8U);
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

}  // namespace
}  // namespace helioloop
