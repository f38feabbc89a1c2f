// helioloop-trace run for real: its rows are well formed and sampled as
// asked, and the result it writes after them is run_orbit's to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launch.hpp"
#include "orbit.hpp"
#include "programs.hpp"
#include "run_bits.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

test::Outcome run(std::vector<std::string> args) {
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-trace", {.args = std::move(args)});
}

class TraceTool : public ::testing::TestWithParam<Program> {};

// The output is read strictly in order: a header, rows up to the first empty line, a second empty
// line, another header and one line of results. The same settings are then run in this process for
// comparison.
TEST_P(TraceTool, WritesSampledRowsThenTheRunsResult) {
  constexpr long every = 100'000;
  const test::Outcome trace = run({GetParam().short_name, std::to_string(every)});
  ASSERT_EQ(trace.status, 0);
  EXPECT_EQ(trace.err, "");
  std::stringstream lines{trace.out};
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "day,radius_m,speed_m_s,energy_J,energy_deviation");

  std::vector<std::vector<double>> rows;
  // The loop's last getline consumes the first of the two empty lines, so the read after it must
  // find the second.
  while (std::getline(lines, line) && !line.empty()) {
    rows.push_back(test::csv_numbers(line));
    ASSERT_EQ(rows.back().size(), 5u) << line;
    if (rows.size() > 1) {
      EXPECT_GT(rows.back()[0], rows[rows.size() - 2][0]) << "days run forwards";
    }
  }
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, line);
  EXPECT_EQ(line, "iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J");
  std::getline(lines, line);
  const std::vector<double> written = test::csv_numbers(line);
  ASSERT_EQ(written.size(), 7u) << line;
  EXPECT_FALSE(std::getline(lines, line)) << "nothing after the result";

  const RunSettings& settings = GetParam().settings;
  const RunResult run = run_orbit(settings);
  // The tool prints iterations first but RunResult takes it last. The cast is needed because
  // braces refuse to narrow a double to an integer.
  const RunResult result{
      written[1], written[2], written[3], written[4], written[5], written[6], static_cast<std::int32_t>(written[0])};
  // Comparing bits demands that the printed decimals read back as the very same doubles.
  EXPECT_EQ(support::run_bits(result), support::run_bits(run));

  // A row comes every 100,000 steps, plus one for a last step off that grid: 250,000 steps would
  // give 2 + 1 rows, 200,000 just 2.
  const long steps = run.iterations + 1L;
  ASSERT_EQ(static_cast<long>(rows.size()), steps / every + (steps % every != 0 ? 1 : 0));
  // The first row is step N, not the start: at a dt of 10 s that is 1,000,000 s, about 11.57 days.
  EXPECT_EQ(rows.front()[0], static_cast<double>(every) * settings.dt / 86400);
  EXPECT_EQ(rows.back()[0], static_cast<double>(steps) * settings.dt / 86400);
  for (const std::vector<double>& row : rows) {
    EXPECT_GE(row[1], run.minr);
    EXPECT_LE(row[1], run.maxr);
    EXPECT_GE(row[2], run.minv);
    EXPECT_LE(row[2], run.maxv);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TraceTool, ::testing::ValuesIn(programs::table),
                         [](const auto& info) { return std::string{info.param.short_name}; });

// Every step a row but the last, which comes anyway: one row, then the result.
TEST(TraceToolUsage, TakesTheLargestN) {
  const test::Outcome trace = run({"baseline", std::to_string(std::numeric_limits<long>::max())});
  EXPECT_EQ(trace.status, 0);
  EXPECT_EQ(trace.err, "");
  // The six newlines end the header, the single row, two empty lines, the second header and the
  // result.
  EXPECT_EQ(std::count(trace.out.begin(), trace.out.end(), '\n'), 6) << trace.out;
}

TEST(TraceToolUsage, RefusesWhatItDoesNotKnow) {
  // A plain strtol would skip the space in " 5" and stop quietly at the x of "10x", so both are
  // listed. 9223372036854775808 is 2^63, one past the largest 64-bit long.
  const std::vector<std::vector<std::string>> cases = {
      {"saturn"},
      {"simulator", "0"},
      {"simulator", "10x"},
      {"simulator", "-5"},
      {"simulator", ""},
      {"simulator", " 5"},
      {"simulator", "1", "2"},
      // Beyond any long: no saturating to the largest N.
      {"simulator", "99999999999999999999"},
      {"simulator", "-99999999999999999999"},
      {"simulator", "9223372036854775808"},
      {"simulator", std::to_string(std::numeric_limits<long>::max()) + "0"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    const test::Outcome trace = run(args);
    EXPECT_EQ(trace.status, 2);
    EXPECT_EQ(trace.out.size(), 0u);
    EXPECT_EQ(trace.err, "usage: helioloop-trace [simulator|energy|baseline] [every N steps, N > 0]\n");
  }
}

}  // namespace
}  // namespace helioloop
