// helioloop-study's orders, slopes and growth run for real: the same bytes
// on any number of threads, the rows its help promises, and the tables
// docs/accuracy.md shows as they are now. The orders take some 45 s of
// processor time, so these are long.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "launch.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::lines;

// A table's 210 runs take some 45 s of processor time optimised, over all
// threads, and several times that under the sanitizers or on a busy machine
// whose cores share their units: more than the harness's usual limits.
test::Outcome study(std::vector<std::string> args) {
  test::Launch launch;
  launch.args = std::move(args);
  launch.cpu_seconds = 900;
  launch.wall_seconds = 900;
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-study", launch);
}

std::string accuracy_page() {
  std::ifstream in{std::string{HELIOLOOP_MAN_DIR} + "/../docs/accuracy.md"};
  return {std::istreambuf_iterator<char>{in}, {}};
}

// The orders on three threads and on eight; the slopes are fitted
// from them. Named as helioloop-orbit names its methods, each orbit and
// method at each of the 21 steps.
TEST(StudyTool, WritesTheOrdersTheSameOnAnyNumberOfThreadsAndTheirSlopes) {
#if !defined(__OPTIMIZE__)
  GTEST_SKIP() << "unoptimised, the 210 runs of a table take longer than the harness allows a child";
#endif
  const test::Outcome few = study({"--table", "orders", "--jobs", "3"});
  ASSERT_EQ(few.status, 0);
  const std::vector<std::string> rows = lines(few.out);
  ASSERT_EQ(rows.size(), 1 + 2 * 5 * 21U);
  EXPECT_EQ(rows[0], "orbit,method,step_s,energy_error_percent,end_position_error_m,largest_position_error_m");
  EXPECT_EQ(rows[1].rfind("earth,semi-implicit,1,", 0), 0U) << rows[1];
  EXPECT_EQ(rows.back().rfind("eccentric,yoshida4,100000,", 0), 0U) << rows.back();
  EXPECT_EQ(study({"--table", "orders", "--jobs", "8"}).out, few.out);

  const test::Outcome slopes = study({"--table", "slopes", "--jobs", "8"});
  ASSERT_EQ(slopes.status, 0);
  const std::vector<std::string> fitted = lines(slopes.out);
  ASSERT_EQ(fitted.size(), 1 + 2 * 5U);
  EXPECT_EQ(fitted[0],
            "orbit,method,order,fit_from_s,fit_to_s,energy_slope,end_position_slope,largest_position_slope,"
            "roundoff_step_s");
  for (const char* row : {"earth,semi-implicit,1,", "earth,explicit,1,", "earth,leapfrog,2,", "earth,rk4,4,",
                          "earth,yoshida4,4,", "eccentric,rk4,4,"}) {
    EXPECT_NE(slopes.out.find(std::string{"\n"} + row), std::string::npos) << row;
  }
  // docs/accuracy.md shows the table as it is.
  EXPECT_NE(accuracy_page().find("```\n" + slopes.out + "```\n"), std::string::npos) << slopes.out;
}

// The growth rows docs/accuracy.md shows are the table's: the default
// build's, whose last digits follow the platform's pow.
TEST(StudyTool, TheAccuracyPageShowsTheGrowthAsItIs) {
#if defined(HELIOLOOP_EXACT_POW)
  GTEST_SKIP() << "the page shows the platform pow's digits, not the exact power's";
#endif
  const test::Outcome growth = study({"--table", "growth"});
  ASSERT_EQ(growth.status, 0);
  std::string shown;
  for (const std::string& row : lines(growth.out)) {
    const std::size_t comma = row.find(',');
    const std::string year = row.substr(comma + 1, row.find(',', comma + 1) - comma - 1);
    if (year == "1" || year == "100") {
      shown += row + "\n";
    }
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(accuracy_page().find("```\n" + shown + "```\n"), std::string::npos) << shown;
}

}  // namespace
}  // namespace helioloop
