// The helper tools run for real on a standard output that fails: each ends
// with the writer's status and one diagnostic line, never with its output
// silently lost or with a signal. CI compares the tools' outputs, so a tool
// that printed nothing and succeeded would pass a comparison with another.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binaries.hpp"
#include "launch.hpp"

namespace helioloop {
namespace {

using Tool = test::Binary;

test::Outcome run(const Tool& tool, test::Launch launch) {
  launch.args = tool.args;
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/" + tool.name, launch);
}

class ToolOutput : public ::testing::TestWithParam<Tool> {};

TEST_P(ToolOutput, FailsLoudlyWhenItsOutputIsLost) {
  const test::Outcome whole = run(GetParam(), {});
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.err, "");
  ASSERT_GT(whole.out.size(), 100u);

  struct Case {
    const char* name;
    test::Launch launch;
    const char* reason;
    std::size_t delivered;  // bytes of the output that arrive
  };
  constexpr std::size_t limit = 30;  // inside the first line of each tool
  const Case cases[] = {
      {"/dev/full", {.out = test::Stdout::dev_full}, "No space left on device (os error 28)", 0},
      {"file opened read-only", {.out = test::Stdout::read_only_file}, "Bad file descriptor (os error 9)", 0},
      {"pipe without reader", {.out = test::Stdout::no_reader}, "Broken pipe (os error 32)", 0},
      {"pipe without reader, SIGPIPE ignored",
       {.out = test::Stdout::no_reader, .signals_ignored = true},
       "Broken pipe (os error 32)",
       0},
      {"file size limit", {.out = test::Stdout::file, .file_size_limit = limit}, "File too large (os error 27)", limit},
      {"file size limit, SIGXFSZ ignored",
       {.out = test::Stdout::file, .file_size_limit = limit, .signals_ignored = true},
       "File too large (os error 27)",
       limit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Outcome o = run(GetParam(), c.launch);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 101);
    EXPECT_EQ(o.err, std::string{GetParam().name} + ": failed printing to stdout: " + c.reason + "\n");
    EXPECT_EQ(o.out, whole.out.substr(0, c.delivered));
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolOutput, ::testing::ValuesIn(test::tools),
                         [](const auto& info) { return test::instance_name(info.param); });

// Every tool takes the commands' convention: what it does not take is
// refused in one line naming it, with status 2, before anything is done;
// --help and --version answer on stdout.
struct Usage {
  const char* tool;
  std::vector<std::vector<std::string>> refused;
};

const std::vector<std::string> many(20'000, "x");

const Usage usages[] = {
    {"helioloop-margins", {{"--bogus"}, {""}, {"x", "--help"}, {"-h"}, {"--help=x"}, many}},
    {"helioloop-runhex",
     {{"--bogus"},
      {""},
      {"x", "--help"},
      {"-h"},
      {"--version=1"},
      {"--methods", "x"},
      {"x", "--methods"},
      {"--methods=1"},
      many}},
};

TEST(ToolUsage, RefusesWhatItDoesNotTake) {
  for (const Usage& usage : usages) {
    for (const std::vector<std::string>& args : usage.refused) {
      SCOPED_TRACE(std::string{usage.tool} + " with " + std::to_string(args.size()) + " arguments, the first \"" +
                   (args.empty() ? "" : args[0]) + "\"");
      const test::Outcome o = run({usage.tool, args}, {});
      EXPECT_EQ(o.signal, 0);
      test::expect_refused(o, usage.tool, "(try '" + std::string{usage.tool} + " --help')");
    }
  }
}

TEST(ToolUsage, HelpAndVersionGoToStdoutAndFailLoudlyWhenLost) {
  for (const Usage& usage : usages) {
    SCOPED_TRACE(usage.tool);
    const test::Outcome o = run({usage.tool, {"--help"}}, {});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("Usage: " + std::string{usage.tool}, 0), 0U) << o.out;
    const test::Outcome version = run({usage.tool, {"--version"}}, {});
    EXPECT_EQ(version.out, std::string{usage.tool} + " (helioloop) " HELIOLOOP_VERSION "\n");
    const test::Outcome lost = run({usage.tool, {"--help"}}, {.out = test::Stdout::dev_full});
    EXPECT_EQ(lost.status, 101);
    EXPECT_EQ(lost.err,
              std::string{usage.tool} + ": failed printing to stdout: No space left on device (os error 28)\n");
  }
}

}  // namespace
}  // namespace helioloop
