// The README's copies against their sources: each report it shows against
// the report files, each command it shows with its output run for real, and
// its table of exit statuses against the statuses the programs give and the
// manual page lists.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expected_reports.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

std::string source_file(const std::string& name) {
  std::ifstream file{std::string{HELIOLOOP_SOURCE_DIR} + "/" + name, std::ios::binary};
  return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

// The text of each block fenced by a bare ``` (no language named), line
// feeds included.
std::vector<std::string> plain_blocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  bool inside = false;
  bool plain = false;
  std::string block;
  for (const std::string& line : test::lines(markdown)) {
    if (line.starts_with("```")) {
      if (inside && plain) {
        blocks.push_back(block);
      }
      plain = !inside && line == "```";
      inside = !inside;
      block.clear();
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

// What the shell prints for the command, standard error included, with the
// build's binaries where the README says ./build/, run from the top of the
// source as the README's commands are.
std::string shell_output(std::string command) {
  for (std::size_t at = command.find("./build/"); at != std::string::npos; at = command.find("./build/", at)) {
    command.replace(at, 8, std::string{HELIOLOOP_BIN_DIR} + "/");
  }
  std::string out;
  FILE* const shell =
      ::popen(("cd '" + std::string{HELIOLOOP_SOURCE_DIR} + "' && (" + command + ") 2>&1").c_str(), "r");
  if (shell == nullptr) {
    return "(cannot start sh)";
  }
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, shell)) > 0;) {
    out.append(chunk, got);
  }
  ::pclose(shell);
  return out;
}

// A block that shows a command ("$ " and the command, then what it prints)
// prints that when run; a report shown, with its command or without, reads
// as its file, then the timing line where the file ends in an empty line.
TEST(Readme, ShowsTheReportsAndOutputsAsTheyAre) {
  const std::string readme = source_file("README.md");
  ASSERT_NE(readme, "");
  int reports = 0;
  int commands = 0;
  for (const std::string& block : plain_blocks(readme)) {
    SCOPED_TRACE(block);
    std::string shown = block;
    if (block.starts_with("$ ")) {
      const std::size_t end = block.find('\n');
      shown = block.substr(end + 1);
      const std::string printed = shell_output(block.substr(2, end - 2));
      EXPECT_EQ(support::without_timing_line(shown), support::without_timing_line(printed));
      EXPECT_EQ(support::without_timing_line(shown) == shown, support::without_timing_line(printed) == printed);
      ++commands;
    }
    // A report, if its first line is one's: then as that one's file reads.
    bool a_report = false;
    bool as_its_file = false;
    for (const Program& program : programs::table) {
      const std::string file = support::expected_report(program);
      if (file.empty() || file.substr(0, file.find('\n')) != shown.substr(0, shown.find('\n'))) {
        continue;
      }
      a_report = true;
      as_its_file = as_its_file || (support::timed(file) ? shown.starts_with(file) &&
                                                               support::timing_line_ms(shown.substr(file.size())) >= 0
                                                         : shown == file);
    }
    EXPECT_EQ(as_its_file, a_report) << "a report no program prints";
    reports += a_report ? 1 : 0;
  }
  // The simulator's report and the baseline's; the baseline's and the
  // /dev/full example as commands.
  EXPECT_GE(reports, 2);
  EXPECT_GE(commands, 2);
}

// The first cell of each row of the table under the heading.
std::vector<std::string> first_cells(const std::string& markdown, const std::string& heading) {
  std::vector<std::string> cells;
  bool under = false;
  for (const std::string& line : test::lines(markdown)) {
    if (line.starts_with("#")) {
      under = line == heading;
    } else if (under && line.starts_with("| ") && !line.starts_with("| Status")) {
      cells.push_back(line.substr(2, line.find(" |", 2) - 2));
    }
  }
  return cells;
}

// What follows each ".B" of the section, up to the next section.
std::vector<std::string> manual_entries(const std::string& page, const std::string& section) {
  std::vector<std::string> entries;
  bool under = false;
  for (const std::string& line : test::lines(page)) {
    if (line.starts_with(".SH ")) {
      under = line == ".SH " + section;
    } else if (under && line.starts_with(".B ")) {
      entries.push_back(line.substr(3));
    }
  }
  return entries;
}

TEST(Readme, ListsTheExitStatusesTheProgramsGive) {
  const std::vector<std::string> statuses = {"0", std::to_string(out_of_memory_status),
                                             std::to_string(Output::failure_status), std::to_string(128 + SIGABRT),
                                             "128 + n"};
  const std::string readme = source_file("README.md");
  EXPECT_EQ(first_cells(readme, "## Exit status"), statuses);
  EXPECT_EQ(manual_entries(source_file("man/helioloop.1"), "EXIT STATUS"), statuses);
  const std::size_t signals = readme.find("| 128 + n |");
  ASSERT_NE(signals, std::string::npos);
  const std::string row = readme.substr(signals, readme.find('\n', signals) - signals);
  for (const int signal : {SIGTERM, SIGINT}) {
    std::string shown = "(";
    shown += std::to_string(128 + signal);
    shown += ")";
    EXPECT_NE(row.find(shown), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace helioloop
