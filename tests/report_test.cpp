// The report tables rendered from the pinned runs of exact_pow_run.hex, held
// to the report files, without running a year.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expected_reports.hpp"
#include "reports/programs.hpp"
#include "reports/report.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

// The program's line of exact_pow_run.hex: "<name> maxr <hex> ... iterations <n>".
RunResult pinned_run(const Program& program) {
  std::ifstream file{std::string{HELIOLOOP_REPORTS_DIR} + "/../exact_pow_run.hex"};
  RunResult r{};
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields{line};
    std::string name;
    fields >> name;
    if (name != program.name) {
      continue;
    }
    for (std::string field, value; fields >> field >> value;) {
      const double number = std::strtod(value.c_str(), nullptr);
      double* const slots[] = {&r.maxr, &r.minr, &r.maxv, &r.minv, &r.maxe, &r.mine};
      const char* const names[] = {"maxr", "minr", "maxv", "minv", "maxe", "mine"};
      for (int i = 0; i < 6; ++i) {
        if (field == names[i]) {
          *slots[i] = number;
        }
      }
      if (field == "iterations") {
        r.iterations = static_cast<std::int32_t>(number);
      }
    }
  }
  return r;
}

class ReportTable : public ::testing::TestWithParam<Program> {};

// Part by part, write by write, as the driver hands them to the system: every
// write but the timed part's is one line, and all of them read as the file,
// then the timing line where the file ends in an empty line.
TEST_P(ReportTable, ItsPartsReadAsTheReportFile) {
  const Program& p = GetParam();
  const RunResult r = pinned_run(p);
  ASSERT_GT(r.iterations, 0) << "no pinned run of " << p.name;
  const std::string file = support::expected_report(p);
  ASSERT_NE(file, "");

  const ReportValues values{.settings = p.settings, .result = r, .milliseconds = 1234.5};
  std::string printed;
  for (const Part part : {Part::before_run, Part::after_run}) {
    for (const std::string& write : report_part(p.report, part, values)) {
      EXPECT_EQ(write.find('\n'), std::string::npos) << write;
      printed += write + "\n";
    }
  }
  const std::vector<std::string> timed_part = report_part(p.report, Part::after_clock, values);
  EXPECT_EQ(timed(p.report), support::timed(file));
  EXPECT_EQ(timed_part.size(), support::timed(file) ? 1U : 0U);
  for (const std::string& write : timed_part) {
    printed += write + "\n";
  }
  if (support::timed(file)) {
    const std::string timing = printed.substr(file.size());
    EXPECT_EQ(support::timing_line_ms(timing), 1234.5) << timing;
    EXPECT_EQ(printed.substr(0, file.size()), file);
  } else {
    EXPECT_EQ(printed, file);
  }
  EXPECT_EQ(fixed_report(p.report, p.settings, r), file);
}

// The figures the margins tool and the moved-pow test read are the run's,
// in the report's order, as printed.
TEST_P(ReportTable, ItsRunFiguresAreTheResultsPrinted) {
  const Program& p = GetParam();
  const std::string file = support::expected_report(p);
  std::size_t at = file.find("Simulation results:\n");
  ASSERT_NE(at, std::string::npos);
  const std::vector<std::string> texts = printed_texts(p.report, pinned_run(p));
  EXPECT_GE(texts.size(), 4U);
  for (const std::string& text : texts) {
    at = file.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << " is not printed after the figure before it";
    at += text.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ReportTable, ::testing::ValuesIn(programs::table),
                         [](const auto& info) { return info.param.short_name(); });

// The one form every check holds the timing line to: F(3) of a non-negative
// figure, no sign, no leading zeros, one line.
TEST(TimingLine, HasTheOneFormTheChecksShare) {
  struct Case {
    const char* line;
    double ms;  // negative: not a timing line
  };
  const Case cases[] = {
      {"Elapsed algorithm time: 109.015 ms\n", 109.015}, {"Elapsed algorithm time: 0.000 ms\n", 0},
      {"Elapsed algorithm time: 109.015 ms", -1},        {"Elapsed algorithm time: 109.01 ms\n", -1},
      {"Elapsed algorithm time: 109.0150 ms\n", -1},     {"Elapsed algorithm time: 09.015 ms\n", -1},
      {"Elapsed algorithm time: -1.000 ms\n", -1},       {"Elapsed algorithm time: .015 ms\n", -1},
      {"Elapsed algorithm time: 1.000 ms \n", -1},       {"elapsed algorithm time: 1.000 ms\n", -1},
      {"\nElapsed algorithm time: 1.000 ms\n", -1},      {"Elapsed algorithm time: 1.000 ms\nx\n", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(support::timing_line_ms(c.line), c.ms) << c.line;
  }
  EXPECT_EQ(support::without_timing_line("a\n\nElapsed algorithm time: 1.000 ms\n"), "a\n\n");
  EXPECT_EQ(support::without_timing_line("a\nb\n"), "a\nb\n");
}

}  // namespace
}  // namespace helioloop
