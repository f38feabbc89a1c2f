// helioloop-system run for real: the n-body benchmark problem's published
// energies, the rows sampled as asked, the span in its four forms, every
// bad command line and bodies file refused with one line before anything
// runs, and a run that meets a collision or an overflow ended with status 3.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

#include "launch.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::lines;

const std::string program = "helioloop-system";
const std::string benchmark = std::string{HELIOLOOP_DATA_DIR} + "/nbody-benchmark.csv";
// The problem's step, 0.01 of its year of 365.24 days.
const std::string benchmark_step = "315567.36";

test::Outcome system_run(std::vector<std::string> args, test::Launch launch = {}) {
  launch.args = std::move(args);
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/" + program, launch);
}

// The fields of a CSV row as text.
std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> all;
  std::stringstream in{row};
  for (std::string field; std::getline(in, field, ',');) {
    all.push_back(field);
  }
  return all;
}

std::string text_of(const std::string& path) {
  std::ifstream in{path};
  return {std::istreambuf_iterator<char>{in}, {}};
}

// A bodies file of the test's own, removed with the test.
class BodiesFile {
 public:
  explicit BodiesFile(const std::string& text) {
    char name[] = "/tmp/helioloop-bodies-XXXXXX";
    const int fd = ::mkstemp(name);
    EXPECT_NE(fd, -1);
    ::close(fd);
    path_ = name;
    std::ofstream{path_} << text;
  }
  BodiesFile(const BodiesFile&) = delete;
  BodiesFile& operator=(const BodiesFile&) = delete;
  ~BodiesFile() { std::remove(path_.c_str()); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string header = "name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\n";

// The summary row of a run, as numbers, with its header checked.
std::vector<double> summary_of(std::vector<std::string> args) {
  args.emplace_back("--summary");
  const test::Outcome o = system_run(args);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> rows = lines(o.out);
  if (rows.size() != 2) {
    ADD_FAILURE() << o.out;
    return {};
  }
  EXPECT_EQ(rows[0].rfind("steps,force_evaluations,energy_error,largest_energy_error,angular_momentum_error", 0), 0U);
  return test::csv_numbers(rows[1]);
}

// The problem's published energies, in its units: G = 1, the AU, its year
// of 365.24 days. G·E in m^5/s^4 over AU^5/yr^4 is E there.
TEST(SystemBenchmark, GivesThePublishedEnergies) {
  const std::vector<double> row = summary_of(
      {"--bodies", benchmark, "--method", "semi-implicit", "--step", benchmark_step, "--steps", "1000", "--energies"});
  ASSERT_EQ(row.size(), 7U);
  EXPECT_EQ(row[0], 1000);
  EXPECT_EQ(row[1], 1000) << "one evaluation a step";
  constexpr double au = 149597870700;  // m, IAU 2012 Resolution B2
  constexpr double year = 365.24 * 86400;
  const double unit = std::pow(au, 5) / std::pow(year, 4);
  char start[32];
  char end[32];
  std::snprintf(start, sizeof start, "%.9f", row[5] / unit);
  std::snprintf(end, sizeof end, "%.9f", row[6] / unit);
  EXPECT_STREQ(start, "-0.169075164");
  EXPECT_STREQ(end, "-0.169087605");
  // The summary's own figures from the same two energies.
  EXPECT_EQ(test::bits(row[2]), test::bits((row[6] - row[5]) / std::fabs(row[5])));
  EXPECT_GE(row[3], std::fabs(row[2]));
  EXPECT_LT(row[3], 1e-3);
  // The total momentum is 0 and the force central: L is kept to rounding.
  EXPECT_LT(row[4], 1e-12);
}

// Each method on the same problem: its force evaluations (a leapfrog's
// first half kick needs one more before its first step, Yoshida's three
// leapfrogs share their ends), and an energy error by its order, far below
// explicit Euler's.
TEST(SystemBenchmark, EachMethodMakesItsSteps) {
  struct Case {
    const char* method;
    double evaluations;
    double largest_error;  // bounds about thrice what each gives
  };
  const Case cases[] = {{"semi-implicit", 1000, 1e-3},
                        {"explicit", 1000, 0.1},
                        {"leapfrog", 1001, 3e-6},
                        {"rk4", 4000, 1e-11},
                        {"yoshida4", 3001, 2e-10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const std::vector<double> row =
        summary_of({"--bodies", benchmark, "--method", c.method, "--step", benchmark_step, "--steps", "1000"});
    ASSERT_EQ(row.size(), 5U);
    EXPECT_EQ(row[0], 1000);
    EXPECT_EQ(row[1], c.evaluations);
    EXPECT_LT(row[3], c.largest_error);
    EXPECT_GT(row[3], c.largest_error / 30);
    EXPECT_GE(row[3], std::fabs(row[2]));
    // Explicit Euler spirals outwards, and L with it.
    EXPECT_LT(row[4], std::string{c.method} == "explicit" ? 0.1 : 1e-12);
  }
}

// The engine keeps the massive bodies first; the rows keep the file's order.
TEST(SystemRows, FollowTheFilesOrderWithATestParticleFirst) {
  const BodiesFile file{header + "probe,0,1.496e11,0,0,0,29780,0\nsun,1.32712440018e20,0,0,0,0,0,0\n" +
                        "earth,3.986e14,0,1.496e11,0,-29780,0,0\n"};
  const test::Outcome o = system_run({"--bodies", file.path(), "--steps", "2", "--every", "1"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> rows = lines(o.out);
  ASSERT_EQ(rows.size(), 10U);
  const char* const order[] = {"probe", "sun", "earth"};
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(fields(rows[i])[1], order[(i - 1) % 3]) << rows[i];
  }
  // The probe feels the Sun: its velocity turns after the first step.
  EXPECT_NE(fields(rows[4])[5], "0");
}

// The summary's errors against those the test works out from the start's
// and the last step's rows, by explicit Euler, whose energy and angular
// momentum drift by percents.
TEST(SystemSummary, IsTheRowsOwnErrors) {
  const std::vector<std::string> run = {"--bodies", benchmark,      "--method", "explicit",
                                        "--step",   benchmark_step, "--steps",  "1000"};
  std::vector<std::string> rows_args = run;
  rows_args.insert(rows_args.end(), {"--every", "1000"});
  const test::Outcome o = system_run(rows_args);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> rows = lines(o.out);
  const std::vector<std::string> file = lines(text_of(benchmark));
  const std::size_t bodies = file.size() - 1;
  ASSERT_EQ(rows.size(), 1 + 2 * bodies);
  struct Invariants {
    double energy = 0;
    double l[3] = {0, 0, 0};
  };
  const auto invariants = [&](std::size_t first) {
    Invariants sum;
    std::vector<std::vector<double>> b;
    for (std::size_t i = 0; i < bodies; ++i) {
      std::vector<std::string> f = fields(rows[first + i]);
      const double gm = std::strtod(fields(file[1 + i])[1].c_str(), nullptr);
      std::vector<double> v{gm};
      for (std::size_t k = 2; k < 8; ++k) {
        v.push_back(std::strtod(f[k].c_str(), nullptr));
      }
      b.push_back(v);
    }
    for (std::size_t i = 0; i < bodies; ++i) {
      const std::vector<double>& p = b[i];
      sum.energy += 0.5 * p[0] * (p[4] * p[4] + p[5] * p[5] + p[6] * p[6]);
      sum.l[0] += p[0] * (p[2] * p[6] - p[3] * p[5]);
      sum.l[1] += p[0] * (p[3] * p[4] - p[1] * p[6]);
      sum.l[2] += p[0] * (p[1] * p[5] - p[2] * p[4]);
      for (std::size_t j = i + 1; j < bodies; ++j) {
        const std::vector<double>& q = b[j];
        sum.energy -= p[0] * q[0] / std::hypot(p[1] - q[1], p[2] - q[2], p[3] - q[3]);
      }
    }
    return sum;
  };
  const Invariants start = invariants(1);
  const Invariants end = invariants(1 + bodies);
  const double energy_error = (end.energy - start.energy) / std::fabs(start.energy);
  const double l_error = std::hypot(end.l[0] - start.l[0], end.l[1] - start.l[1], end.l[2] - start.l[2]) /
                         std::hypot(start.l[0], start.l[1], start.l[2]);
  const std::vector<double> row = summary_of(run);
  ASSERT_EQ(row.size(), 5U);
  EXPECT_GT(std::fabs(energy_error), 1e-2);
  EXPECT_NEAR(row[2], energy_error, std::fabs(energy_error) * 1e-9);
  EXPECT_GT(l_error, 1e-2);
  EXPECT_NEAR(row[4], l_error, l_error * 1e-9);
}

// A Sun at rest and a test particle: no energy and no angular momentum to
// be relative to, so the errors are nan, as pandas and gnuplot read it.
TEST(SystemSummary, IsNanWhereTheStartsFigureIs0) {
  const BodiesFile probe{header + "sun,1.32712440018e20,0,0,0,0,0,0\nprobe,0,1.496e11,0,0,0,29780,0\n"};
  const test::Outcome o = system_run({"--bodies", probe.path(), "--steps", "3", "--summary", "--energies"});
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(lines(o.out).size(), 2U);
  EXPECT_EQ(lines(o.out)[1], "3,3,nan,nan,nan,0,0");
}

struct SamplesCase {
  const char* name;
  std::vector<std::string> span;
  std::vector<std::int64_t> steps;  // sampled, worked out by hand
};

void PrintTo(const SamplesCase& c, std::ostream* os) { *os << c.name; }

class SystemRows : public ::testing::TestWithParam<SamplesCase> {};

// Every body a row at each sample in the file's order, the start's rows the
// file's figures to the bit.
TEST_P(SystemRows, StartThenEveryNthStepAndTheLast) {
  const SamplesCase& c = GetParam();
  std::vector<std::string> args = {"--bodies", benchmark, "--step", benchmark_step};
  args.insert(args.end(), c.span.begin(), c.span.end());
  const test::Outcome o = system_run(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> rows = lines(o.out);
  const std::vector<std::string> file = lines(text_of(benchmark));
  ASSERT_EQ(file.size(), 6U);
  const std::size_t bodies = file.size() - 1;
  ASSERT_EQ(rows.size(), 1 + bodies * c.steps.size()) << o.out;
  EXPECT_EQ(rows[0], "time_days,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    for (std::size_t b = 0; b < bodies; ++b) {
      const std::string& row = rows[1 + s * bodies + b];
      SCOPED_TRACE(row);
      const std::vector<std::string> got = fields(row);
      const std::vector<std::string> body = fields(file[1 + b]);
      ASSERT_EQ(got.size(), 8U);
      EXPECT_EQ(std::strtod(got[0].c_str(), nullptr), static_cast<double>(c.steps[s]) * 315567.36 / 86400);
      EXPECT_EQ(got[1], body[0]);
      for (std::size_t k = 2; k < 8; ++k) {
        const double value = std::strtod(got[k].c_str(), nullptr);
        ASSERT_TRUE(std::isfinite(value));
        // Written as glibc's printf writes it.
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.17g", value);
        EXPECT_EQ(got[k], printed);
        if (c.steps[s] == 0) {
          EXPECT_EQ(test::bits(value), test::bits(std::strtod(body[k].c_str(), nullptr))) << k;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemRows,
    ::testing::Values(SamplesCase{"every third of ten", {"--steps", "10", "--every", "3"}, {0, 3, 6, 9, 10}},
                      SamplesCase{"every fifth of ten", {"--steps", "10", "--every", "5"}, {0, 5, 10}},
                      SamplesCase{"every step", {"--steps", "2", "--every", "1"}, {0, 1, 2}},
                      SamplesCase{"every past the span", {"--steps", "4", "--every", "20"}, {0, 4}},
                      SamplesCase{"no steps", {"--steps", "0"}, {0}},
                      // A step of 3.65 days: each step a sample by default.
                      SamplesCase{"about a day", {"--days", "10"}, {0, 1, 2, 3}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        c = c == ' ' ? '_' : c;
      }
      return name;
    });

// A span of time is run to the first whole step that reaches it.
TEST(SystemSpan, IsRoundedUpToWholeSteps) {
  struct Case {
    std::vector<std::string> args;
    double steps;
  };
  const Case cases[] = {
      {{"--step", "86400"}, 366},  // a Julian year, 365.25 days
      {{"--step", "86400", "--days", "2.5"}, 3},
      {{"--step", "86400", "--days", "2"}, 2},
      {{"--step", "0.1", "--seconds", "0.3"}, 3},  // 3 · 0.1 rounds above 0.3
      {{"--step", "0.1", "--seconds", "0.30000000000000004"}, 3},
      {{"--step", "0.1", "--seconds", "0.30000000000000009"}, 4},
      {{"--step", "1e9", "--seconds", "1"}, 1},
      {{"--step", "86400", "--years", "0"}, 0},
      {{"--step", "31557600", "--years", "2"}, 2},
      {{"--steps", "7"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::printable(c.args));
    std::vector<std::string> args = {"--bodies", benchmark};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::vector<double> row = summary_of(args);
    ASSERT_EQ(row.size(), 5U);
    EXPECT_EQ(row[0], c.steps);
  }
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string named;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SystemRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SystemRefusal, IsOneLineAndNothingRuns) {
  test::expect_refused(system_run(GetParam().args), program, GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemRefusal,
    ::testing::Values(
        Refusal{"no such system", {"--system", "moon"}, "--system 'moon': the built-in system is solar"},
        Refusal{"system and bodies",
                {"--system", "solar", "--bodies", benchmark},
                "--system and --bodies both name the bodies: give one"},
        Refusal{"epoch of the solar system",
                {"--epoch", "2451545"},
                "--epoch dates a bodies file's states; the solar system's are at J2000"},
        Refusal{"epoch not a number", {"--bodies", benchmark, "--epoch", "J2000"}, "--epoch 'J2000' is not a decimal"},
        Refusal{"relativity with a value", {"--relativity=1"}, "option '--relativity' takes no value"},
        Refusal{"no such file",
                {"--bodies", "/nonexistent/b.csv"},
                "--bodies '/nonexistent/b.csv': cannot read it: No such file or directory (os error 2)"},
        Refusal{"a directory", {"--bodies", "/"}, "--bodies '/': cannot read it: Is a directory (os error 21)"},
        Refusal{"empty name", {"--bodies="}, "option '--bodies' needs a file name"},
        Refusal{"unknown method",
                {"--bodies", benchmark, "--method", "euler"},
                "--method 'euler': the method is one of semi-implicit, explicit, leapfrog, rk4, yoshida4"},
        Refusal{"zero step", {"--bodies", benchmark, "--step", "0"}, "--step '0': the step must be greater than 0"},
        Refusal{"negative step", {"--bodies", benchmark, "--step", "-1"}, "--step '-1': the step must be"},
        Refusal{"step not a number", {"--bodies", benchmark, "--step", "1s"}, "--step '1s' is not a decimal number"},
        Refusal{"negative span", {"--bodies", benchmark, "--days", "-1"}, "--days '-1': the span must be 0 or more"},
        Refusal{"steps not whole",
                {"--bodies", benchmark, "--steps", "1.5"},
                "--steps '1.5': N is a whole number of steps, 0 or more"},
        Refusal{"negative steps", {"--bodies", benchmark, "--steps", "-1"}, "--steps '-1': N is a whole number"},
        Refusal{"too many steps",
                {"--bodies", benchmark, "--steps", "9007199254740993"},
                "--steps '9007199254740993': more than 2^53 steps"},
        Refusal{"too long a span",
                {"--bodies", benchmark, "--step", "1", "--years", "1e9"},
                "--step '1' --years '1e9': more than 2^53 steps"},
        Refusal{"span overflows", {"--bodies", benchmark, "--years", "1e305"}, "--years '1e305': more than 2^53"},
        Refusal{"two spans",
                {"--bodies", benchmark, "--days", "1", "--steps", "3"},
                "--steps and --days both set the span: give one"},
        Refusal{"every 0", {"--bodies", benchmark, "--every", "0"}, "--every '0': N is a whole number of steps, 1"},
        Refusal{"every with summary",
                {"--bodies", benchmark, "--every", "2", "--summary"},
                "--every spaces rows, and --summary writes none"},
        Refusal{"energies without summary",
                {"--bodies", benchmark, "--energies"},
                "--energies adds columns to the summary: give --summary with it"},
        Refusal{"flag with a value", {"--bodies", benchmark, "--summary=yes"}, "option '--summary' takes no value"},
        Refusal{"unknown option", {"--bodies", benchmark, "--planets", "8"}, "unknown option '--planets'"},
        Refusal{"operand", {"bodies.csv"}, "unexpected argument 'bodies.csv'"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        c = c == ' ' || c == '^' ? '_' : c;
      }
      return name;
    });

// A bad file through the command: the file and its line named, and no
// --output file made.
TEST(SystemBodiesFile, FaultIsRefusedNamingTheFileAndTheLine) {
  const BodiesFile bad{header + "sun,1.3e20,0,0,0,0,0,0\nearth,4e14,1.5e11,0,0,0,3e4\n"};
  const std::string output = bad.path() + ".out";
  const test::Outcome o = system_run({"--bodies", bad.path(), "--output", output});
  test::expect_refused(o, program, "--bodies '" + bad.path() + "', line 3: 7 fields where the header has 8 columns");
  EXPECT_EQ(::access(output.c_str(), F_OK), -1) << "an --output file made";
}

TEST(SystemBodiesFile, DashIsStandardInput) {
  const test::Outcome from_file =
      system_run({"--bodies", benchmark, "--step", benchmark_step, "--steps", "3", "--summary"});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  // The launcher gives no input of its own: a shell's redirection does.
  const test::Outcome o = test::run(
      "/bin/sh", {.args = {"-c", "\"$0\" --bodies - --step " + benchmark_step + " --steps 3 --summary < \"$1\"",
                           std::string{HELIOLOOP_TOOLS_DIR} + "/" + program, benchmark}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, from_file.out);
  const test::Outcome bad = test::run("/bin/sh", {.args = {"-c", "printf 'name\\n' | \"$0\" --bodies -",
                                                           std::string{HELIOLOOP_TOOLS_DIR} + "/" + program}});
  test::expect_refused(bad, program, "--bodies '-' (standard input), line 1: no column 'gm_m3_s2'");
}

// Two bodies of a negligible GM meet head on, mirror images to the bit, at
// the origin after five steps; and a step that overflows the state.
TEST(SystemRunEnd, ACollisionOrAnOverflowEndsItWithStatus3) {
  const BodiesFile meeting{header + "a,1e-200,-5,0,0,1,0,0\nb,1e-200,5,0,0,-1,0,0\n"};
  const test::Outcome met = system_run({"--bodies", meeting.path(), "--step", "1", "--steps", "10", "--every", "1"});
  EXPECT_EQ(met.status, 3);
  EXPECT_EQ(met.err,
            "helioloop-system: step 6 (day 6.94444e-05) brings 'a' and 'b' to one place: the run is stopped there, "
            "with no row for that step\n");
  // The rows before it are whole and written.
  EXPECT_EQ(lines(met.out).size(), 1U + 2 * 6) << met.out;

  const BodiesFile fast{header + "sun,1.3e20,0,0,0,0,0,0\nprobe,0,1e11,0,0,1e10,0,0\n"};
  const test::Outcome overflow = system_run({"--bodies", fast.path(), "--step", "1e300", "--steps", "3"});
  EXPECT_EQ(overflow.status, 3);
  EXPECT_EQ(overflow.err.rfind("helioloop-system: step 1 (day 1.15741e+295) leaves the state of 'probe'", 0), 0U)
      << overflow.err;
  EXPECT_EQ(overflow.err.find('\n'), overflow.err.size() - 1);

  // Nor is an --output file replaced by such a run.
  const BodiesFile old{"the previous results\n"};
  const test::Outcome into_file = system_run({"--bodies", fast.path(), "--step", "1e300", "--output", old.path()});
  EXPECT_EQ(into_file.status, 3);
  EXPECT_EQ(text_of(old.path()), "the previous results\n");
}

// The solar system: the default start is DE405's J2000 table to the bit, its
// rows dated; --relativity changes the run and the summary's energy, which
// it then keeps; --epoch dates a bodies file's rows.
TEST(SolarSystem, StartIsTheDe405Table) {
  const test::Outcome ran = system_run({"--steps", "0"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> rows = lines(ran.out);
  std::ifstream in{HELIOLOOP_SOLAR_SYSTEM_CSV};
  std::vector<std::string> table;
  for (std::string line; std::getline(in, line);) {
    table.push_back(line);
  }
  ASSERT_EQ(rows.size(), table.size());
  EXPECT_EQ(rows[0], "time_days,jd_tdb,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> row = fields(rows[i]);
    const std::vector<std::string> body = fields(table[i]);
    ASSERT_EQ(row.size(), 9U);
    EXPECT_EQ(row[0], "0");
    EXPECT_EQ(row[1], "2451545");
    EXPECT_EQ(row[2], body[0]);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(std::stod(row[3 + k]), std::stod(body[2 + k])) << rows[i];
    }
  }
}

// A month at 1800 s: the relativistic summary's energy is the first
// post-Newtonian one, some 10⁻⁸ from the Newtonian at the start, and it
// keeps it as the Newtonian run keeps its own.
TEST(SolarSystem, RelativityIsItsOwnEnergy) {
  std::vector<std::vector<double>> summaries;
  for (const bool relativity : {false, true}) {
    std::vector<std::string> args{"--method", "yoshida4", "--step", "1800", "--days", "30", "--summary", "--energies"};
    if (relativity) {
      args.emplace_back("--relativity");
    }
    const test::Outcome ran = system_run(args);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::vector<std::string> rows = lines(ran.out);
    ASSERT_EQ(rows.size(), 2U);
    summaries.push_back(test::csv_numbers(rows[1]));
    ASSERT_EQ(summaries.back().size(), 7U) << rows[1];
  }
  const std::vector<double>& newtonian = summaries[0];
  const std::vector<double>& relativistic = summaries[1];
  const double shift = std::abs(relativistic[5] - newtonian[5]) / std::abs(newtonian[5]);
  EXPECT_GT(shift, 1e-9);
  EXPECT_LT(shift, 1e-7);
  EXPECT_LT(std::abs(relativistic[3]), 1e-13);
  EXPECT_NE(relativistic[6], newtonian[6]);
}

TEST(SolarSystem, EpochDatesABodiesFilesRows) {
  const std::string epoch = "2440400.5";
  const test::Outcome ran = system_run(
      {"--bodies", HELIOLOOP_SOLAR_SYSTEM_CSV, "--epoch", epoch, "--step", "43200", "--steps", "3", "--every", "1"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> rows = lines(ran.out);
  ASSERT_EQ(rows.size(), 1U + 11 * 4);
  EXPECT_EQ(rows[0], "time_days,jd_tdb,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
  EXPECT_EQ(rows.back().rfind("1.5,2440402,pluto,", 0), 0U) << rows.back();
  const test::Outcome undated = system_run({"--bodies", HELIOLOOP_SOLAR_SYSTEM_CSV, "--steps", "0"});
  EXPECT_EQ(lines(undated.out).at(0), "time_days,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
}

}  // namespace
}  // namespace helioloop
