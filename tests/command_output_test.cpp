// The user commands' output under what ends or slows a run: a signal leaves
// whole rows in a pipe, a file or a socket; --output replaces its file only
// once the table is whole; a non-blocking standard output is waited for;
// a hostile argument is refused in exactly one line.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launch.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::Launch;
using test::Outcome;
using test::Stdout;

Outcome command(const std::string& name, std::vector<std::string> args, Launch launch = {}) {
  launch.args = std::move(args);
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/" + name, launch);
}

// A header row, then rows of as many numbers, each ended by its line feed.
void expect_whole_rows(const std::string& out, std::size_t fields) {
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n') << "a cut row at the end: ..."
                              << out.substr(out.size() - std::min<std::size_t>(out.size(), 80));
  const std::vector<std::string> rows = test::lines(out);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(test::csv_numbers(rows[i]).size(), fields) << "row " << i << ": " << rows[i];
  }
}

struct Ended {
  const char* name;
  std::vector<std::string> args;
  std::size_t fields;
  const char* header;
};

const Ended commands[] = {
    {"helioloop-orbit",
     {"--step", "1", "--years", "10", "--every", "1000"},
     10,
     "time_days,radius_m,speed_m_s,energy_J,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s"},
    {"helioloop-study",
     {"--table", "steps", "--jobs", "1"},
     3,
     "step_s,semi_implicit_error_percent,explicit_euler_error_percent"},
};

// kill, Ctrl-C and a closed terminal, mid-run, into a pipe read slowly (the
// writer then waits on it full), a file and a stream socket: the command
// ends by that signal and what arrived is whole rows.
TEST(CommandSignals, LeaveOnlyWholeRowsWhereverTheOutputGoes) {
  struct Destination {
    const char* name;
    Launch launch;
  };
  // Into a pipe or socket once rows arrive, the writer by then waiting on a
  // full buffer; into a file once it holds thousands of rows.
  const Destination destinations[] = {
      {"pipe read slowly", {.out = Stdout::pipe, .read_size = 1000, .pause = 5'000, .signal_after_lines = 200}},
      {"file", {.out = Stdout::file, .signal_after_bytes = 200'000}},
      {"stream socket read slowly",
       {.out = Stdout::stream_socket, .read_size = 1000, .pause = 5'000, .signal_after_lines = 200}},
      // Its buffers so small that a write waits part-way: a signal not kept
      // to a row's end cuts the row there.
      {"TCP socket of small buffers read slowly",
       {.out = Stdout::tcp_socket, .read_size = 1000, .pause = 5'000, .signal_after_lines = 200}},
  };
  for (const Ended& ended : commands) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      for (const Destination& destination : destinations) {
        SCOPED_TRACE(std::string{ended.name} + ", " + strsignal(signal) + ", " + destination.name);
        Launch launch = destination.launch;
        launch.signal = signal;
        if (std::string{ended.name} == "helioloop-study") {
          // Its rows come only once the runs are done, the header at once:
          // a signal on the header falls among the runs however fast they
          // are (a fixed delay outlasted the exact build's table).
          const bool into_file = destination.launch.out == Stdout::file;
          launch.signal_after_lines = into_file ? -1 : 1;
          launch.signal_after_bytes = into_file ? static_cast<long>(std::string{ended.header}.size() + 1) : -1;
        }
        const Outcome o = command(ended.name, ended.args, launch);
        EXPECT_EQ(o.signal, signal) << "status " << o.status << ": " << o.err;
        EXPECT_EQ(o.err, "");
        ASSERT_EQ(o.out.rfind(std::string{ended.header} + "\n", 0), 0U) << o.out.substr(0, 200);
        expect_whole_rows(o.out, ended.fields);
      }
    }
  }
}

// A second signal 0.3 ms after the first, while the first waits for the
// row's end, waits for it too: into a slow TCP reader of small buffers,
// where the write in hand is most often part-way.
TEST(CommandSignals, ASecondSignalWaitsForTheRowsEndAsTheFirstDoes) {
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const Outcome o = command("helioloop-orbit", {"--step", "2", "--every", "50"},
                              {.out = Stdout::tcp_socket,
                               .read_size = 1000,
                               .pause = 5'000,
                               .signal_after_lines = 200,
                               .second_signal_after_us = 300});
    EXPECT_EQ(o.signal, SIGTERM) << "status " << o.status << ": " << o.err;
    EXPECT_EQ(o.err, "");
    expect_whole_rows(o.out, 10);
  }
}

// A non-blocking pipe read slowly fills again and again: the commands wait
// for room, as a blocking one makes them, and write the same table.
TEST(CommandNonBlockingStdout, IsWaitedForAndTheTableIsWhole) {
  for (const auto& [name, args] :
       {std::pair<const char*, std::vector<std::string>>{"helioloop-orbit", {"--step", "100"}},
        {"helioloop-study", {"--table", "years"}}}) {
    SCOPED_TRACE(name);
    const Outcome blocking = command(name, args);
    ASSERT_EQ(blocking.status, 0);
    const Outcome o = command(name, args, {.out = Stdout::nonblocking_pipe, .read_size = 4096, .pause = 2'000});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, blocking.out);
  }
}

// --help and --version are written as a table is: a full non-blocking
// standard output is waited for, not a failure.
TEST(CommandNonBlockingStdout, IsWaitedForByHelpAndVersion) {
  for (const char* name : {"helioloop-orbit", "helioloop-study"}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string{name} + " " + option);
      const Outcome blocking = command(name, {option});
      ASSERT_EQ(blocking.status, 0);
      const Outcome o = command(name, {option}, {.out = Stdout::full_nonblocking_pipe, .read_after_ms = 300});
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.out, blocking.out);
    }
  }
}

// What a terminal shows of what was written to it: a carriage return goes
// back to the line's start, and text there overwrites what was shown.
std::vector<std::string> screen(const std::string& written) {
  std::vector<std::string> shown{""};
  std::size_t column = 0;
  for (const char c : written) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      shown.emplace_back();
      column = 0;
    } else {
      std::string& line = shown.back();
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  for (std::string& line : shown) {
    line.erase(line.find_last_not_of(' ') + 1);
  }
  while (!shown.empty() && shown.back().empty()) {
    shown.pop_back();
  }
  return shown;
}

// The progress line is taken off the terminal before a failure's line and
// when a signal ends the run: neither leaves it beside or under the text.
TEST(CommandProgress, IsClearedBeforeAnotherLineAndOnASignal) {
  const std::vector<std::string> long_run = {"--step", "1", "--years", "10", "--every", "1000"};
  const Outcome lost = command("helioloop-orbit", long_run, {.stderr_terminal = true, .leave_after_err = "% of"});
  EXPECT_EQ(lost.status, 101);
  ASSERT_NE(lost.err.find("% of"), std::string::npos) << "no progress shown: " << lost.err;
  EXPECT_EQ(screen(lost.err),
            std::vector<std::string>{"helioloop-orbit: failed printing to stdout: Broken pipe (os error 32)"});
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const Outcome ended =
        command("helioloop-orbit", long_run,
                {.out = Stdout::file, .stderr_terminal = true, .signal = signal, .signal_after_err = "% of"});
    EXPECT_EQ(ended.signal, signal);
    ASSERT_NE(ended.err.find("% of"), std::string::npos) << "no progress shown: " << ended.err;
    EXPECT_EQ(screen(ended.err), std::vector<std::string>{});
  }
}

class OutputReplaced : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/helioloop-output-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    file_ = dir_ + "/table.csv";
    std::ofstream{file_} << old_;
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    for (const std::string& entry : entries()) {
      std::remove((dir_ + "/" + entry).c_str());
    }
    ::rmdir(dir_.c_str());
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(dir_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
          names.push_back(name);
        }
      }
      ::closedir(dir);
    }
    return names;
  }
  std::string contents() const {
    std::ifstream in{file_};
    return {std::istreambuf_iterator<char>{in}, {}};
  }
  // The old file as it was and nothing beside it: no temporary left.
  void expect_old_file_alone() const {
    EXPECT_EQ(contents(), old_);
    EXPECT_EQ(entries(), std::vector<std::string>{"table.csv"});
  }
  std::string dir_;
  std::string file_;
  const std::string old_ = "the previous results\n";
};

TEST_F(OutputReplaced, OnlyOnceTheTableIsWhole) {
  const std::vector<std::string> args = {"--step", "1000"};
  const Outcome to_stdout = command("helioloop-orbit", args);
  ASSERT_EQ(to_stdout.status, 0);
  ::chmod(file_.c_str(), 0640);
  std::vector<std::string> with_file = args;
  with_file.insert(with_file.end(), {"--output", file_});
  const Outcome o = command("helioloop-orbit", with_file);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(contents(), to_stdout.out);
  EXPECT_EQ(entries(), std::vector<std::string>{"table.csv"});
  struct stat replaced {};
  ASSERT_EQ(::stat(file_.c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0640U) << "the old file's permissions";
}

TEST_F(OutputReplaced, NotByARunThatIsKilledOrFails) {
  struct Case {
    const char* name;
    const char* command;
    Launch launch;
    int status;  // or -1 for a signal death
  };
  const Case cases[] = {
      {"SIGTERM mid-run", "helioloop-orbit", {.signal = SIGTERM, .signal_after_ms = 1000}, -1},
      {"SIGINT mid-run", "helioloop-study", {.signal = SIGINT, .signal_after_ms = 1000}, -1},
      {"SIGHUP mid-run", "helioloop-orbit", {.signal = SIGHUP, .signal_after_ms = 1000}, -1},
      {"a file-size limit", "helioloop-orbit", {.file_size_limit = 100'000}, 101},
      {"a file-size limit", "helioloop-study", {.file_size_limit = 50}, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string{c.command} + ", " + c.name);
    const std::vector<std::string> args =
        std::string{c.command} == "helioloop-orbit"
            ? std::vector<std::string>{"--step", "1", "--years", "10", "--every", "1000", "--output", file_}
            // The orders table outlasts the signal in any build; the steps
            // table, which the exact build ends within a second, is the one
            // the file-size limit cuts.
            : std::vector<std::string>{"--table", c.status < 0 ? "orders" : "steps", "--jobs", "1", "--output", file_};
    const Outcome o = command(c.command, args, c.launch);
    if (c.status < 0) {
      EXPECT_EQ(o.signal, c.launch.signal);
    } else {
      EXPECT_EQ(o.status, c.status);
      EXPECT_EQ(o.err, std::string{c.command} + ": failed printing to '" + file_ + "': File too large (os error 27)\n");
    }
    expect_old_file_alone();
  }
}

// Run as another user where the test is root, who could write anyway: from
// a copy of the command that user can reach, as the build tree may lie in a
// home or a folder only its owner may enter.
TEST_F(OutputReplaced, NotWhereTheDirectoryCannotBeWritten) {
  constexpr int nobody = 65534;
  char copies[] = "/tmp/helioloop-copy-XXXXXX";
  ASSERT_NE(::mkdtemp(copies), nullptr);
  const std::string copy = std::string{copies} + "/helioloop-orbit";
  {
    std::ifstream from{std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-orbit", std::ios::binary};
    std::ofstream{copy, std::ios::binary} << from.rdbuf();
  }
  ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(copies, 0755), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  const Outcome o = test::run(copy, {.args = {"--summary", "--output", file_}, .user = nobody});
  std::remove(copy.c_str());
  ::rmdir(copies);
  if (o.status == test::set_up_failure_status) {
    GTEST_SKIP() << "user " << nobody << " cannot run a copy in /tmp: " << o.err;
  }
  EXPECT_EQ(o.status, 101);
  EXPECT_EQ(
      o.err.rfind("helioloop-orbit: cannot open '" + file_ + "' for writing: Permission denied (os error 13)\n", 0), 0U)
      << o.err;
  expect_old_file_alone();
}

// A FIFO is written directly, as a shell's redirection writes it: no
// temporary beside it, the rows to its reader.
TEST_F(OutputReplaced, NotWhereTheFileIsAFifo) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string read;
  std::thread reader{[&] {
    std::ifstream in{fifo};
    read.assign(std::istreambuf_iterator<char>{in}, {});
  }};
  const Outcome o = command("helioloop-orbit", {"--summary", "--output", fifo});
  reader.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(test::lines(read).size(), 2U) << read;
  std::vector<std::string> names = entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fifo", "table.csv"}));
  EXPECT_EQ(contents(), old_);
}

TEST_F(OutputReplaced, DashIsStandardOutput) {
  const Outcome o = command("helioloop-orbit", {"--summary", "--output", "-"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(test::lines(o.out).size(), 2U);
  EXPECT_EQ(::access("-", F_OK), -1) << "a file named -";
}

// A link is followed as a shell's redirection follows it: the file it names
// is replaced, or made where it is not there yet; a loop is refused.
TEST_F(OutputReplaced, ThroughALinkTheFileItNames) {
  const Outcome to_stdout = command("helioloop-orbit", {"--summary"});
  ASSERT_EQ(to_stdout.status, 0);
  const std::string link = dir_ + "/link.csv";
  const std::string dangling = dir_ + "/dangling.csv";
  ASSERT_EQ(::symlink("table.csv", link.c_str()), 0);
  ASSERT_EQ(::symlink("made.csv", dangling.c_str()), 0);
  for (const std::string& path : {link, dangling}) {
    SCOPED_TRACE(path);
    const Outcome o = command("helioloop-orbit", {"--summary", "--output", path});
    EXPECT_EQ(o.status, 0) << o.err;
    struct stat named {};
    ASSERT_EQ(::lstat(path.c_str(), &named), 0);
    EXPECT_TRUE(S_ISLNK(named.st_mode)) << "the link itself replaced";
    std::ifstream in{path};
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>{in}, {}), to_stdout.out);
  }
  const std::string loop1 = dir_ + "/loop1";
  const std::string loop2 = dir_ + "/loop2";
  ASSERT_EQ(::symlink("loop2", loop1.c_str()), 0);
  ASSERT_EQ(::symlink("loop1", loop2.c_str()), 0);
  const Outcome loop = command("helioloop-orbit", {"--summary", "--output", loop1});
  EXPECT_EQ(loop.status, 101);
  EXPECT_EQ(loop.err, "helioloop-orbit: cannot open '" + loop1 +
                          "' for writing: Too many levels of symbolic links (os error 40)\n");
  struct stat kept {};
  ASSERT_EQ(::lstat(loop1.c_str(), &kept), 0);
  EXPECT_TRUE(S_ISLNK(kept.st_mode));
  std::vector<std::string> names = entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dangling.csv", "link.csv", "loop1", "loop2", "made.csv", "table.csv"}));
}

// A name for standard output's own file is standard output: an appended log
// keeps what it held, where a rename would have put the table in its place.
TEST_F(OutputReplaced, StandardOutputsOwnFileIsStandardOutput) {
  const Outcome table = command("helioloop-orbit", {"--years", "0.01"});
  ASSERT_EQ(table.status, 0);
  const std::string orbit = std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-orbit --years 0.01 --output ";
  for (const std::string& name : {std::string{"/dev/stdout"}, std::string{"/dev/fd/1"}, file_}) {
    SCOPED_TRACE(name);
    std::ofstream{file_} << "LOG\n";
    std::string script = orbit;
    script.append("'").append(name).append("' >> '").append(file_).append("'");
    const Outcome o = test::run("/bin/sh", {.args = {"-c", script}});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(contents(), "LOG\n" + table.out);
    EXPECT_EQ(entries(), std::vector<std::string>{"table.csv"});
  }
  const Outcome piped = command("helioloop-orbit", {"--years", "0.01", "--output", "/dev/stdout"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, table.out);
}

// The longest name a directory takes: the temporary's is cut to fit it.
TEST_F(OutputReplaced, UnderTheLongestNameTheSystemTakes) {
  const long longest = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 8);
  const std::string name = std::string(static_cast<std::size_t>(longest) - 4, 'a') + ".csv";
  const Outcome o = command("helioloop-orbit", {"--summary", "--output", dir_ + "/" + name});
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> names = entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{name, "table.csv"}));
  std::remove((dir_ + "/" + name).c_str());
}

// A sync that fails is a failed write: the old file stays, and the run ends
// in 101. A rename before the sync would leave the new file unsynced in its
// place.
TEST_F(OutputReplaced, NotWhereTheSyncFails) {
#ifdef HELIOLOOP_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime must come first among the preloaded libraries";
#endif
#ifdef HELIOLOOP_EMULATED
  GTEST_SKIP() << "the emulator, a host program, would take the target's library for its own";
#endif
  for (const char* name : {"helioloop-orbit", "helioloop-study"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> args = std::string{name} == "helioloop-orbit"
                                              ? std::vector<std::string>{"--summary", "--output", file_}
                                              : std::vector<std::string>{"--table", "steps", "--output", file_};
    const Outcome o = command(name, args, {.environment = {"LD_PRELOAD=" HELIOLOOP_FSYNC_FAILS}});
    EXPECT_EQ(o.status, 101);
    EXPECT_EQ(o.err, std::string{name} + ": failed printing to '" + file_ + "': Input/output error (os error 5)\n");
    expect_old_file_alone();
  }
}

// What a hostile command line gets: one line on stderr, status 2, nothing
// on stdout, and no control character or byte that is no UTF-8 in the line.
TEST(CommandRefusals, AreExactlyOneLineWhateverTheArgument) {
  const std::string huge(100'000, '9');
  const std::vector<std::vector<std::string>> orbit = {
      {"--method", "x\nhelioloop-orbit: fake"},
      {"--method", "\x1b[31mred"},
      {"--form", "\xff\xfe\x80\x01\x7f"},
      {"--form", std::string(100'000, 'x')},
      {"--step", huge},
      {"--every", "1e300"},
      {"--years", "1e300"},
      {"--step", "4.9e-324"},
      {"--step", "-0"},
      {"--step", "0x10"},
      {"--step", ""},
      {"--every", "\r\n"},
      {"--output", ""},
      {"--bogus\nline"},
      {"\x1b]0;title\x07"},
      {"--step"},
  };
  const std::vector<std::vector<std::string>> study = {
      {"--table", "x\nhelioloop-study: fake"},
      {"--jobs", "\x1b[2J"},
      {"--jobs", huge},
      {std::string(100'000, 'x')},
      {"--table", "\xc3\x28"},
      {"--jobs", ""},
  };
  const std::vector<std::vector<std::string>> system = {
      {"--bodies", "x\nhelioloop-system: fake"}, {"--bodies", "\x1b[31mred.csv"},
      {"--bodies", std::string(100'000, 'b')},   {"--bodies", "/", "--steps", huge},
      {"--bodies", "/", "--method", "\xff\xfe"},
  };
  for (const auto& [name, cases] : {std::pair{"helioloop-orbit", orbit}, std::pair{"helioloop-study", study},
                                    std::pair{"helioloop-system", system}}) {
    for (const std::vector<std::string>& args : cases) {
      SCOPED_TRACE(std::string{name} + " " + test::printable(args));
      const Outcome o = command(name, args);
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      ASSERT_FALSE(o.err.empty());
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line";
      EXPECT_EQ(o.err.rfind(std::string{name} + ": ", 0), 0U);
      for (std::size_t i = 0; i + 1 < o.err.size(); ++i) {
        const auto byte = static_cast<unsigned char>(o.err[i]);
        ASSERT_TRUE(byte >= 0x20 && byte < 0x7f) << "byte " << static_cast<int>(byte) << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace helioloop
