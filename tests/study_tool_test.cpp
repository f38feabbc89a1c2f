// helioloop-study run for real: the layout its header promises, the 10 s
// row against the simulator's own report, and a failed write never lost.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "report.hpp"

namespace helioloop {
namespace {

struct Command {
  std::string out;
  int status = -1;
};

Command run(const std::string& command) {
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

const std::string study = std::string{HELIOLOOP_BIN_DIR} + "/helioloop-study";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::stringstream in{text};
  for (std::string line; std::getline(in, line);) {
    all.push_back(line);
  }
  return all;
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

const char* const steps_header = "step_s,semi_implicit_error_percent,explicit_euler_error_percent";
const char* const years_header =
    "year,semi_implicit_min_percent,semi_implicit_max_percent,explicit_euler_min_percent,explicit_euler_max_percent";

TEST(StudyTool, WithoutArgumentsWritesBothTablesAndTheSimulatorsErrorAtTenSeconds) {
  const Command whole = run(study + " 2>/dev/null");
  ASSERT_EQ(whole.status, 0);
  const std::vector<std::string> rows = lines(whole.out);
  ASSERT_EQ(rows.size(), 1 + 11 + 1 + 1 + 100U);
  EXPECT_EQ(rows[0], steps_header);
  EXPECT_EQ(rows[12], "");
  EXPECT_EQ(rows[13], years_header);
  for (std::size_t i = 1; i <= 11; ++i) {
    EXPECT_EQ(numbers(rows[i]).size(), 3U) << rows[i];
  }
  for (std::size_t i = 14; i < rows.size(); ++i) {
    const std::vector<double> row = numbers(rows[i]);
    ASSERT_EQ(row.size(), 5U) << rows[i];
    EXPECT_EQ(row[0], static_cast<double>(i - 13));
  }

  const std::vector<double> ten = numbers(rows[3]);
  ASSERT_EQ(ten.size(), 3U);
  EXPECT_EQ(ten[0], 10);
  // The simulator's report, line 23: "    error: 0.0000067%".
  const std::vector<std::string> report = lines(run(std::string{HELIOLOOP_BIN_DIR} + "/helioloop").out);
  ASSERT_GE(report.size(), 23U);
  EXPECT_EQ("    error: " + format_f(ten[1], 7) + "%", report[22]);
  EXPECT_GE(ten[2], 100 * ten[1]);
}

TEST(StudyTool, AnArgumentWritesOneTable) {
  const Command years = run(study + " years 2>/dev/null");
  ASSERT_EQ(years.status, 0);
  const std::vector<std::string> rows = lines(years.out);
  ASSERT_EQ(rows.size(), 101U);
  EXPECT_EQ(rows[0], years_header);
  EXPECT_EQ(rows[100].rfind("100,", 0), 0U) << rows[100];
}

TEST(StudyTool, RejectsOtherArgumentsWithUsage) {
  for (const char* args : {"year", "steps years", "--help"}) {
    SCOPED_TRACE(args);
    const Command bad = run(study + " " + args + " 2>&1 >/dev/null");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "usage: helioloop-study [steps|years]\n");
    EXPECT_EQ(run(study + " " + args + " 2>/dev/null").out, "");
  }
}

TEST(StudyTool, AFailedWriteEndsIt101WithOneDiagnostic) {
  // The header line already fails, before any run.
  const Command full = run(study + " 2>&1 >/dev/full");
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(full.out, "helioloop-study: failed printing to stdout: No space left on device (os error 28)\n");
}

}  // namespace
}  // namespace helioloop
