// The three programs run for real: fork and exec with their standard
// descriptors on pipes, files, /dev/full, a pipe without a reader, a full
// non-blocking pipe, a socket that keeps write boundaries, or closed, and
// with resource limits set in the child.

#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "expected_reports.hpp"
#include "launch.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace {

using helioloop::test::Launch;
using helioloop::test::Outcome;
using helioloop::test::Stdout;

using helioloop::Program;

// The report as it must read, and whether a timing line follows it.
struct Expected {
  std::string report;
  bool timed;
};

Expected expected(const Program& program) {
  std::string report = helioloop::support::expected_report(program);
  const bool timed = helioloop::support::timed(report);
  return {std::move(report), timed};
}

Outcome run(const Program& program, const Launch& launch) {
  return helioloop::test::run(std::string{HELIOLOOP_BIN_DIR} + "/" + program.name, launch);
}

using helioloop::support::timing_line_ms;

// Three million steps each wait for a pow call and a chain of dependent
// multiplies: no machine does that in under a few milliseconds.
constexpr double fastest_plausible_run_ms = 5;

void expect_report(const Program& program, const Outcome& outcome) {
  const Expected want = expected(program);
  ASSERT_NE(want.report, "") << program.report_file();
  if (!want.timed) {
    EXPECT_EQ(outcome.out, want.report);
    return;
  }
  const std::string& fixed = want.report;
  ASSERT_EQ(outcome.out.substr(0, fixed.size()), fixed);
  const std::string timing = outcome.out.substr(fixed.size());
  const double ms = timing_line_ms(timing);
  EXPECT_GE(ms, fastest_plausible_run_ms) << timing;
  EXPECT_LE(ms, outcome.wall_ms) << timing;
}

std::string diagnostic(const Program& program, const char* reason) {
  return std::string{program.name} + ": failed printing to stdout: " + reason + "\n";
}

class EndToEnd : public ::testing::TestWithParam<Program> {};

// Launches in which the whole report must arrive, with nothing on stderr.
TEST_P(EndToEnd, WritesItsReportByteForByte) {
  struct Case {
    const char* name;
    Launch launch;
  };
  const Case cases[] = {
      {"plain", {}},
      {"arguments", {.args = {"--help", "-o", "/tmp/elsewhere", ""}}},
      {"slow reader", {.read_size = 3, .pause = 200}},
      {"stdin closed", {.close_stdin = true}},
      {"stderr closed", {.close_stderr = true}},
      {"regular file", {.out = Stdout::file}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(GetParam(), c.launch);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    expect_report(GetParam(), o);
  }
}

TEST_P(EndToEnd, WithStdoutClosedWritesNothingAndSucceeds) {
  for (const bool all_three : {false, true}) {
    SCOPED_TRACE(all_three ? "all three closed" : "stdout closed");
    const Outcome o = run(GetParam(), {.out = Stdout::closed, .close_stdin = all_three, .close_stderr = all_three});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
  }
}

// Every output fault ends in status 101 with one diagnostic, never a signal
// death, and what arrived before it is the start of the report.
TEST_P(EndToEnd, OutputFaultsEndInStatus101) {
  struct Case {
    const char* name;
    Launch launch;
    const char* reason;               // the diagnostic's error text; nullptr where stderr is closed
    std::size_t delivered, or_up_to;  // bytes of the report that arrive: this many, or up to that many
  };
  const std::string report = expected(GetParam()).report;
  ASSERT_NE(report, "");
  const std::size_t first_line = report.find('\n') + 1;
  const std::size_t before_run = report.find("Simulation results:\n");  // the bytes printed before the run
  const Case cases[] = {
      {"pipe without reader", {.out = Stdout::no_reader}, "Broken pipe (os error 32)", 0, 0},
      // Every program writes its first lines before the run, which takes far
      // longer than the reader needs to read them and go: the next line fails.
      {"reader leaves after line 1", {.leave_after_lines = 1}, "Broken pipe (os error 32)", first_line, before_run},
      {"/dev/full", {.out = Stdout::dev_full}, "No space left on device (os error 28)", 0, 0},
      {"/dev/full, stderr closed", {.out = Stdout::dev_full, .close_stderr = true}, nullptr, 0, 0},
      {"file opened read-only", {.out = Stdout::read_only_file}, "Bad file descriptor (os error 9)", 0, 0},
      {"read end of a pipe", {.out = Stdout::pipe_read_end}, "Bad file descriptor (os error 9)", 0, 0},
      {"file size limit 0", {.out = Stdout::file, .file_size_limit = 0}, "File too large (os error 27)", 0, 0},
      {"file size limit at the end of line 1",
       {.out = Stdout::file, .file_size_limit = first_line},
       "File too large (os error 27)",
       first_line,
       first_line},
      // The limit falls inside a line: the file ends mid-line.
      {"file size limit 100", {.out = Stdout::file, .file_size_limit = 100}, "File too large (os error 27)", 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(GetParam(), c.launch);
    EXPECT_EQ(o.signal, 0);
    EXPECT_FALSE(o.core);
    EXPECT_EQ(o.status, 101);
    EXPECT_EQ(o.err, c.reason != nullptr ? diagnostic(GetParam(), c.reason) : "");
    EXPECT_EQ(o.out, report.substr(0, o.out.size()));
    EXPECT_GE(o.out.size(), c.delivered);
    EXPECT_LE(o.out.size(), c.or_up_to);
  }
}

// A full pipe its owner made non-blocking is a failed write, not a reason to
// wait or to try again: the first line fails at once, with little CPU time
// spent, and nothing of the report gets into the pipe.
TEST_P(EndToEnd, AFullNonBlockingStdoutFailsAtOnce) {
  const Outcome o = run(GetParam(), {.out = Stdout::full_nonblocking_pipe, .cpu_seconds = 5, .wall_seconds = 10});
  EXPECT_EQ(o.signal, 0) << "a writer that retries spins until the CPU limit ends it";
  EXPECT_EQ(o.status, 101);
  EXPECT_EQ(o.err, diagnostic(GetParam(), "Resource temporarily unavailable (os error 11)"));
  EXPECT_EQ(o.out, "");
  EXPECT_LT(o.cpu_ms, 1000);
}

// On a socket that keeps write boundaries each message is one write: every
// report line goes out in a write of its own as soon as it is formatted, but
// helioloop's empty line 24 and its timing line, which go out together.
TEST_P(EndToEnd, HandsTheSystemOneWritePerLine) {
  const Outcome o = run(GetParam(), {.out = Stdout::seqpacket});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  expect_report(GetParam(), o);

  std::vector<std::string> lines;
  const Expected want = expected(GetParam());
  const std::string& report = want.report;
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t next = report.find('\n', at) + 1;
    lines.push_back(report.substr(at, next - at));
    at = next;
  }
  if (want.timed) {
    ASSERT_EQ(lines.back(), "\n");
    lines.pop_back();  // goes out with the timing line
  }
  ASSERT_EQ(o.reads.size(), lines.size() + (want.timed ? 1 : 0));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(o.reads[i], lines[i]) << "write " << i + 1;
  }
  if (want.timed) {
    const std::string& last = o.reads.back();
    EXPECT_EQ(last.substr(0, 1), "\n");
    EXPECT_GE(timing_line_ms(last.substr(1)), 0) << last;
  }
}

// A signal the user sends, as kill or Ctrl-C does, ends the program by that
// signal like any other: sent during the run, it leaves the whole lines
// written before it and nothing else.
TEST_P(EndToEnd, ASignalFromTheUserEndsItByThatSignal) {
  const std::string report = expected(GetParam()).report;
  ASSERT_NE(report, "");
  const std::string before_run = report.substr(0, report.find("Simulation results:\n"));
  const int lines = static_cast<int>(std::count(before_run.begin(), before_run.end(), '\n'));
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const Outcome o = run(GetParam(), {.signal_after_lines = lines, .signal = signal, .core_dumps = false});
    EXPECT_EQ(o.signal, signal);
    EXPECT_EQ(o.out, before_run);
    EXPECT_EQ(o.err, "");
  }
}

// With stdin and stdout closed and a single descriptor allowed, the null
// device can stand in for stdin but not for stdout.
TEST_P(EndToEnd, WithoutANullDeviceAbortsAndSaysWhy) {
#ifdef HELIOLOOP_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own before the program starts";
#endif
  const Outcome o =
      run(GetParam(), {.out = Stdout::closed, .close_stdin = true, .descriptor_limit = 1, .core_dumps = false});
  EXPECT_EQ(o.signal, SIGABRT);
  EXPECT_EQ(o.err, std::string{GetParam().name} +
                       ": cannot open /dev/null in place of closed descriptor 1: Too many open files (os error 24)\n");
}

// A sandbox that denies the calls start-up makes, to check a descriptor or
// to ignore a signal, ends the program before its first line.
TEST_P(EndToEnd, InASandboxThatDeniesStartUpAbortsAndSaysWhy) {
#ifdef HELIOLOOP_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime makes these calls itself before the program starts";
#endif
#ifdef SYS_fcntl64
  constexpr long fcntl_call = SYS_fcntl64;
#else
  constexpr long fcntl_call = SYS_fcntl;
#endif
  struct Case {
    long denied;
    std::string said;
  };
  const Case cases[] = {
      {fcntl_call, "cannot check descriptor 0: Operation not permitted (os error 1)"},
      {SYS_rt_sigaction, "cannot ignore signal " + std::to_string(SIGPIPE) + ": Operation not permitted (os error 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const Outcome o = run(GetParam(), {.core_dumps = false, .denied_syscall = c.denied});
    EXPECT_FALSE(o.core);
    EXPECT_EQ(o.signal, SIGABRT);
    EXPECT_EQ(o.err, std::string{GetParam().name} + ": " + c.said + "\n");
    EXPECT_EQ(o.out, "");
  }
}

// A child whose set-up fails says so and ends in 125, never running the
// program on the wrong descriptors or limits.
TEST(LaunchHarness, AFailedSetUpEndsTheChildIn125WithAMessage) {
  struct Case {
    const char* name;
    std::string path;
    Launch launch;
    const char* said;
  };
  const std::string helioloop = HELIOLOOP_BIN_DIR "/helioloop";
  // No process may raise its descriptor limit past the system's nr_open,
  // whatever its privileges, nor raise a hard limit without them.
  const Case cases[] = {
      {"descriptor limit past nr_open", helioloop, {.descriptor_limit = rlim_t{1} << 40}, "setrlimit(RLIMIT_NOFILE)"},
      {"no program there", "/nonexistent/helioloop", {}, "execv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = helioloop::test::run(c.path, c.launch);
    EXPECT_EQ(o.status, helioloop::test::set_up_failure_status);
    EXPECT_EQ(o.err.rfind(std::string{"launch: the child's set-up failed: "} + c.said + ": ", 0), 0U) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(helioloop::programs::table),
                         [](const auto& info) { return info.param.short_name(); });

}  // namespace
