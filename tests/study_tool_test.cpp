// helioloop-study run for real: the tables its help promises, the 10 s row
// against the simulator's own report, the same bytes on any number of
// threads, and a bad command line or a failed write never taken for success.

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launch.hpp"
#include "reports/number_formats.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::lines;

// Takes the launch by const reference and fills in a copy, so a caller's other settings, such as a
// denied system call or a full standard output, stay in force. Whatever args the launch held are
// replaced by the first parameter.
test::Outcome study(std::vector<std::string> args = {}, const test::Launch& launch = {}) {
  test::Launch with_args = launch;
  with_args.args = std::move(args);
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-study", with_args);
}

// Both headers are compared whole, so a renamed or reordered column fails here before any number
// is read by its position.
const char* const steps_header = "step_s,semi_implicit_error_percent,explicit_euler_error_percent";
const char* const years_header =
    "year,semi_implicit_min_percent,semi_implicit_max_percent,explicit_euler_min_percent,explicit_euler_max_percent";

TEST(StudyTool, WritesTheStepTableWithTheSimulatorsErrorAtTenSeconds) {
  const test::Outcome steps = study();
  ASSERT_EQ(steps.status, 0);
  EXPECT_EQ(steps.err, "");
  const std::vector<std::string> rows = lines(steps.out);
  // The header and 11 steps: 1 s to 86,400 s spans 4.94 decades, which is ten intervals of about
  // half a decade.
  ASSERT_EQ(rows.size(), 1 + 11U);
  EXPECT_EQ(rows[0], steps_header);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(test::csv_numbers(rows[i]).size(), 3U) << rows[i];
  }

  // Index 3 is the third step, after the header, 1 s and about 3 s.
  const std::vector<double> ten = test::csv_numbers(rows[3]);
  ASSERT_EQ(ten.size(), 3U);
  EXPECT_EQ(ten[0], 10);
  // The simulator's report, line 23: "    error: 0.0000067%".
  const std::vector<std::string> report = lines(test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop", {}).out);
  // Must stop the test on a short report, since index 22 is read next.
  ASSERT_GE(report.size(), 23U);
  // The table's figure is rounded to the report's seven decimals, so the two are compared as text.
  EXPECT_EQ("    error: " + format_f(ten[1], 7) + "%", report[22]);
  EXPECT_GE(ten[2], 100 * ten[1]);
}

TEST(StudyTool, WritesTheYearTableOnAsking) {
  const test::Outcome years = study({"--table=years"});
  ASSERT_EQ(years.status, 0);
  const std::vector<std::string> rows = lines(years.out);
  ASSERT_EQ(rows.size(), 101U);
  EXPECT_EQ(rows[0], years_header);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<double> row = test::csv_numbers(rows[i]);
    ASSERT_EQ(row.size(), 5U) << rows[i];
    // The header takes index 0, so row i is year i, from 1 to 100.
    EXPECT_EQ(row[0], static_cast<double>(i));
  }
}

// Each table's bytes on one thread, on a few, on more threads than runs,
// and on as many as the processors the affinity mask leaves, where the
// steps are also the table written without --table.
TEST(StudyTool, WritesTheSameBytesOnAnyNumberOfThreads) {
  for (const char* table : {"steps", "years", "growth"}) {
    SCOPED_TRACE(table);
    const test::Outcome one = study({"--table", table, "--jobs", "1"});
    ASSERT_EQ(one.status, 0);
    // Keeps the comparisons below from passing on two outputs that are both empty or cut short.
    ASSERT_GT(one.out.size(), 500U);
    for (const char* jobs : {"3", "64"}) {
      SCOPED_TRACE(jobs);
      const test::Outcome many = study({"--table", table, "--jobs", jobs});
      EXPECT_EQ(many.status, 0);
      EXPECT_EQ(many.out, one.out);
    }
    // A string_view compares the characters; == on the bare pointer would compare addresses.
    const std::string_view name = table;
    // For steps the command line is left empty, which checks the default table as well as the
    // default thread count. The other two tables still need their name and leave out only --jobs.
    EXPECT_EQ(study(name == "steps" ? std::vector<std::string>{} : std::vector<std::string>{"--table", table}).out,
              one.out);
  }
}

// A sandbox that lets no thread be made: the caller's thread runs them all.
TEST(StudyTool, WithoutThreadsRunsOnItsOwn) {
  const test::Outcome one = study({"--table", "years", "--jobs", "1"});
  ASSERT_EQ(one.status, 0);
  // Four jobs are asked for, so the refused clone3 is met on the way to making threads. The run
  // must still end with status 0, no warning and the bytes of the one-thread run.
  const test::Outcome denied = study({"--table", "years", "--jobs", "4"}, {.denied_syscall = SYS_clone3});
  EXPECT_EQ(denied.status, 0);
  EXPECT_EQ(denied.err, "");
  EXPECT_EQ(denied.out, one.out);
}

TEST(StudyTool, RefusesBadArgumentsWithOneLineNamingThem) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  // Several values sit just outside their range, such as 1025 jobs or 1 run where 2 is the least.
  // The repeated --jobs shows that a good first value does not hide a bad second one. The unbound
  // start moves at 50,000 m/s, while escape from the Sun at 1.521e11 m takes
  // √(2·1.327e20/1.521e11), about 41,800 m/s.
  const Case cases[] = {
      {{"steps"}, "unexpected argument 'steps'"},
      {{"--table", "year"}, "--table 'year'"},
      {{"--table"}, "'--table' needs a value"},
      {{"--jobs", "0"}, "--jobs '0'"},
      {{"--jobs", "-2"}, "--jobs '-2'"},
      {{"--jobs", "1025"}, "--jobs '1025'"},
      {{"--jobs", "four"}, "--jobs 'four'"},
      {{"--output="}, "'--output' needs a file name"},
      {{"--help=all"}, "option '--help' takes no value"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--jobs", "1", "--jobs", "0"}, "--jobs '0'"},
      {{"--body", "mars"}, "the start, method, span and --target are for --table search"},
      {{"--table", "search"}, "--table search needs --target"},
      {{"--table", "search", "--target", "0"}, "--target '0': the target must be greater than 0"},
      {{"--table", "search", "--target", "1", "--orbits", "0"}, "--orbits '0': N is a whole number of periods"},
      {{"--table", "search", "--target", "1", "--orbits", "2", "--years", "1"}, "both set the span"},
      {{"--table", "search", "--target", "1", "--state", "1.521e11,0,0,0,50000,0"}, "unbound"},
      {{"--table", "search", "--target", "1", "--method", "euler"}, "--method 'euler': the method is one of"},
      {{"--runs", "4"}, "--runs is for --table brouwer"},
      {{"--tolerance", "1e-9"}, "--tolerance is for --table brouwer"},
      {{"--table", "brouwer", "--tolerance", "0"}, "--tolerance '0': the tolerance must be greater than 0"},
      {{"--table", "brouwer", "--runs", "1"}, "--runs '1': N is a whole number of runs from 2 to 1000"},
      {{"--table", "brouwer", "--orbits", "0"}, "--orbits '0': N is a whole number of periods from 1 to 10^8"},
      {{"--table", "brouwer", "--method", "rk4"}, "--table brouwer runs its own start and methods"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    test::expect_refused(study(c.args), "helioloop-study", c.named);
  }
}

// The step found meets the target, and a step a part in a thousand longer
// does not: helioloop-orbit's summary of both runs says so.
TEST(StudyTool, SearchesTheLargestStepThatMeetsATarget) {
  const test::Outcome found =
      study({"--table", "search", "--target", "1e-6", "--method", "leapfrog", "--body", "mercury", "--orbits", "4"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.err, "");
  const std::vector<std::string> rows = lines(found.out);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0], "method,span_s,target_energy_error_percent,largest_step_s,energy_error_percent,runs");
  ASSERT_EQ(rows[1].rfind("leapfrog,", 0), 0U) << rows[1];
  // The method's name is no number, so it is cut off with its comma. The rest is then row[0] span,
  // row[1] target, row[2] step, row[3] error and row[4] runs.
  const std::vector<double> row = test::csv_numbers(rows[1].substr(rows[1].find(',') + 1));
  ASSERT_EQ(row.size(), 5U) << rows[1];
  // Four periods of 87.95 days are 30,395,520 s; the span may differ from that by a day.
  EXPECT_NEAR(row[0], 4 * 87.95 * 86400, 86400);
  // Runs helioloop-orbit over the same orbit at the given step and picks the energy error out of
  // its summary. A summary of another shape gives NaN, which fails each comparison below instead
  // of reading past the end.
  const auto error_at = [&](double step) {
    char text[32];
    // Seventeen significant digits bring a double back exactly, so the other program steps by the
    // very value meant.
    std::snprintf(text, sizeof text, "%.17g", step);
    const test::Outcome run = test::run(
        std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-orbit",
        {.args = {"--summary", "--method", "leapfrog", "--body", "mercury", "--orbits", "4", "--step", text}});
    const std::vector<std::string> summary = lines(run.out);
    const std::vector<double> figures = summary.size() == 2 ? test::csv_numbers(summary[1]) : std::vector<double>{};
    return figures.size() == 9 ? figures[7] : test::nan;
  };
  EXPECT_EQ(error_at(row[2]), row[3]);
  EXPECT_LE(row[3], 1e-6);
  // Leapfrog's error grows with the square of the step, so 1.002 times the step gives about 1.004
  // times the error: enough to pass the target only if the step found lies close under it.
  EXPECT_GT(error_at(row[2] * 1.002), 1e-6);
  // A few minutes a step for Mercury's leapfrog at 10^-6 %.
  EXPECT_GT(row[2], 100);
}

// A row's fields as numbers, an empty one NaN.
std::vector<double> brouwer_numbers(const std::string& row) {
  std::vector<double> all;
  std::size_t at = 0;
  // One field a turn, ending with the field that no comma follows. A trailing comma therefore
  // counts as an empty last field: "1,6,," gives 1, 6, NaN, NaN. The start may then equal the
  // row's length, which substr allows.
  for (;;) {
    const std::size_t comma = row.find(',', at);
    const std::string field = row.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // std::stod throws on text that does not begin with a number, so such a field fails the test.
    all.push_back(field.empty() ? test::nan : std::stod(field));
    if (comma == std::string::npos) {
      return all;
    }
    at = comma + 1;
  }
}

// Brouwer's table: each method's marks 1, 2, 5, ... and the span; the
// Gauss-Radau ensemble's error at round-off, growing with a slope well
// short of a drift's 1; the same bytes on one thread as on three.
TEST(StudyTool, WritesBrouwersTable) {
  const test::Outcome one = study({"--table", "brouwer", "--orbits", "300", "--runs", "6", "--jobs", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  const test::Outcome three = study({"--table", "brouwer", "--orbits", "300", "--runs", "6", "--jobs", "3"});
  EXPECT_EQ(three.out, one.out);
  const std::vector<std::string> rows = lines(one.out);
  const double marks[] = {1, 2, 5, 10, 20, 50, 100, 200, 300};
  constexpr std::size_t n = std::size(marks);
  // Nine marks for each of two methods and the header: 19 rows, the Gauss-Radau ones at 1 to 9 and
  // leapfrog's at 10 to 18.
  ASSERT_EQ(rows.size(), 1 + 2 * n);
  EXPECT_EQ(rows[0], "method,orbits,runs,rms_energy_error,mean_energy_error,slope,slope_standard_error");
  for (std::size_t i = 0; i < 2 * n; ++i) {
    SCOPED_TRACE(rows[1 + i]);
    const std::string method = i < n ? "gauss-radau15," : "leapfrog,";
    ASSERT_EQ(rows[1 + i].rfind(method, 0), 0U);
    const std::vector<double> row = brouwer_numbers(rows[1 + i].substr(method.size()));
    ASSERT_EQ(row.size(), 6U);
    EXPECT_EQ(row[0], marks[i % n]);
    EXPECT_EQ(row[1], 6);
    // Holds for any set of errors, as the mean square is the squared mean plus the variance.
    EXPECT_GE(row[2], std::fabs(row[3]));
    // A slope needs two marks, so the first row of each method leaves it empty.
    EXPECT_EQ(std::isnan(row[4]), i % n == 0);
    // Two points fix a line with nothing left over to judge it by, so the standard error starts at
    // the third mark.
    EXPECT_EQ(std::isnan(row[5]), i % n < 2);
  }
  // Index n is the last Gauss-Radau row, the one at the full 300 periods, whose slope draws on the
  // most marks.
  const std::vector<double> last = brouwer_numbers(rows[n].substr(std::string{"gauss-radau15,"}.size()));
  EXPECT_GT(last[2], 1e-17);
  EXPECT_LT(last[2], 1e-14);
  // Round-off that adds up as a random walk grows with the square root of time, a slope of 0.5.
  // The bounds leave room for the scatter of only six runs.
  EXPECT_GT(last[4], 0.1);
  EXPECT_LT(last[4], 0.8);
}

TEST(StudyTool, HelpAndVersionGoToStandardOutput) {
  const test::Outcome help = study({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: helioloop-study [OPTION]...\n", 0), 0U) << help.out;
  for (const char* option : {"--table steps", "--table years", "--jobs N", "--output FILE", "--help", "--version"}) {
    // The line break and two spaces before, and the space after, require the option to head its
    // own line of the list; a mention within a sentence does not count.
    EXPECT_NE(help.out.find("\n  " + std::string{option} + " "), std::string::npos) << option;
  }
  EXPECT_EQ(study({"--version"}).out, "helioloop-study (helioloop) " HELIOLOOP_VERSION "\n");
}

TEST(StudyTool, AFailedWriteEndsIt101WithOneDiagnostic) {
  // The header line already fails, before any run.
  const test::Outcome full = study({"--table", "years"}, {.out = test::Stdout::dev_full});
  // The whole of standard error is compared, so a second message would fail as well as a missing
  // one.
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(full.err, "helioloop-study: failed printing to stdout: No space left on device (os error 28)\n");
}

}  // namespace
}  // namespace helioloop
