// helioloop-study run for real: the layout its header promises, the 10 s
// row against the simulator's own report, and a failed write never lost.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launch.hpp"
#include "number_formats.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

test::Outcome study(std::vector<std::string> args = {}, const test::Launch& launch = {}) {
  test::Launch with_args = launch;
  with_args.args = std::move(args);
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-study", with_args);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::stringstream in{text};
  for (std::string line; std::getline(in, line);) {
    all.push_back(line);
  }
  return all;
}

const char* const steps_header = "step_s,semi_implicit_error_percent,explicit_euler_error_percent";
const char* const years_header =
    "year,semi_implicit_min_percent,semi_implicit_max_percent,explicit_euler_min_percent,explicit_euler_max_percent";

TEST(StudyTool, WithoutArgumentsWritesBothTablesAndTheSimulatorsErrorAtTenSeconds) {
  const test::Outcome whole = study();
  ASSERT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
  const std::vector<std::string> rows = lines(whole.out);
  ASSERT_EQ(rows.size(), 1 + 11 + 1 + 1 + 100U);
  EXPECT_EQ(rows[0], steps_header);
  EXPECT_EQ(rows[12], "");
  EXPECT_EQ(rows[13], years_header);
  for (std::size_t i = 1; i <= 11; ++i) {
    EXPECT_EQ(test::csv_numbers(rows[i]).size(), 3U) << rows[i];
  }
  for (std::size_t i = 14; i < rows.size(); ++i) {
    const std::vector<double> row = test::csv_numbers(rows[i]);
    ASSERT_EQ(row.size(), 5U) << rows[i];
    EXPECT_EQ(row[0], static_cast<double>(i - 13));
  }

  const std::vector<double> ten = test::csv_numbers(rows[3]);
  ASSERT_EQ(ten.size(), 3U);
  EXPECT_EQ(ten[0], 10);
  // The simulator's report, line 23: "    error: 0.0000067%".
  const std::vector<std::string> report = lines(test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop", {}).out);
  ASSERT_GE(report.size(), 23U);
  EXPECT_EQ("    error: " + format_f(ten[1], 7) + "%", report[22]);
  EXPECT_GE(ten[2], 100 * ten[1]);
}

TEST(StudyTool, AnArgumentWritesOneTable) {
  const test::Outcome years = study({"years"});
  ASSERT_EQ(years.status, 0);
  const std::vector<std::string> rows = lines(years.out);
  ASSERT_EQ(rows.size(), 101U);
  EXPECT_EQ(rows[0], years_header);
  EXPECT_EQ(rows[100].rfind("100,", 0), 0U) << rows[100];
}

TEST(StudyTool, RejectsOtherArgumentsWithUsage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"year"}, {"steps", "years"}, {"--help"}}) {
    SCOPED_TRACE(args.front());
    const test::Outcome bad = study(args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "usage: helioloop-study [steps|years]\n");
    EXPECT_EQ(bad.out, "");
  }
}

TEST(StudyTool, AFailedWriteEndsIt101WithOneDiagnostic) {
  // The header line already fails, before any run.
  const test::Outcome full = study({}, {.out = test::Stdout::dev_full});
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(full.err, "helioloop-study: failed printing to stdout: No space left on device (os error 28)\n");
}

}  // namespace
}  // namespace helioloop
