// helioloop-trace run for real: its CSV is well formed and its last row's
// extremes, taken by the tool itself from the steps it was shown, are
// run_orbit's to the bit.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "orbit.hpp"
#include "programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;

struct Command {
  std::string out;
  int status = -1;
};

Command run(const std::string& args) {
  const std::string command = std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-trace " + args + " 2>/dev/null";
  Command result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen " << command;
    return result;
  }
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.out.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Every field of the row as a finite number, or nothing if one is not.
std::vector<double> numbers(const std::string& row) {
  std::vector<double> values;
  std::stringstream fields{row};
  for (std::string field; std::getline(fields, field, ',');) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(field.c_str(), &end);
    if (field.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) {
      return {};
    }
    values.push_back(value);
  }
  return values;
}

struct Traced {
  const char* name;
  RunSettings settings;
};

void PrintTo(const Traced& traced, std::ostream* os) { *os << traced.name; }

class TraceTool : public ::testing::TestWithParam<Traced> {};

TEST_P(TraceTool, WritesWellFormedRowsEndingInTheRunsExtremes) {
  constexpr long every = 100'000;
  const Command trace = run(std::string{GetParam().name} + " " + std::to_string(every));
  ASSERT_EQ(trace.status, 0);
  std::stringstream lines{trace.out};
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "day,radius_m,speed_m_s,energy_J,energy_deviation,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J");

  std::vector<std::vector<double>> rows;
  while (std::getline(lines, line)) {
    rows.push_back(numbers(line));
    ASSERT_EQ(rows.back().size(), 11u) << line;
    if (rows.size() > 1) {
      EXPECT_GT(rows.back()[0], rows[rows.size() - 2][0]) << "days run forwards";
    }
  }
  const RunSettings& settings = GetParam().settings;
  const RunResult run = run_orbit(settings);
  const long steps = run.iterations + 1L;
  ASSERT_EQ(static_cast<long>(rows.size()), steps / every + (steps % every != 0 ? 1 : 0));

  const std::vector<double>& last = rows.back();
  EXPECT_EQ(last[0], static_cast<double>(steps) * settings.dt / 86400);
  EXPECT_EQ(bits(last[5]), bits(run.maxr));
  EXPECT_EQ(bits(last[6]), bits(run.minr));
  EXPECT_EQ(bits(last[7]), bits(run.maxv));
  EXPECT_EQ(bits(last[8]), bits(run.minv));
  EXPECT_EQ(bits(last[9]), bits(run.maxe));
  EXPECT_EQ(bits(last[10]), bits(run.mine));
  for (const std::vector<double>& row : rows) {
    EXPECT_GE(row[1], run.minr);
    EXPECT_LE(row[1], run.maxr);
    EXPECT_GE(row[2], run.minv);
    EXPECT_LE(row[2], run.maxv);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TraceTool,
                         ::testing::Values(Traced{"simulator", programs::simulator},
                                           Traced{"energy", programs::energy_program},
                                           Traced{"baseline", programs::baseline}),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST(TraceToolUsage, RefusesWhatItDoesNotKnow) {
  for (const char* args : {"saturn", "simulator 0", "simulator 10x", "simulator -5", "simulator 1 2"}) {
    SCOPED_TRACE(args);
    const Command trace = run(args);
    EXPECT_EQ(trace.status, 2);
    EXPECT_EQ(trace.out, "");
  }
}

}  // namespace
}  // namespace helioloop
