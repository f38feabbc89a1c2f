// The three programs run for real: fork and exec with their standard
// descriptors on pipes, files, /dev/full, a pipe without a reader, or closed,
// and with resource limits set in the child.

#include <fcntl.h>
#include <poll.h>
#include <regex.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Program {
  const char* name;
  const char* report;  // the whole report, or all but a timing line
  bool timed;          // a last line "Elapsed algorithm time: <F(3)> ms" follows
};

const Program programs[] = {
    {"helioloop",
     "Model: Earth orbit\n"
     "Simulator step size Δt: 10.00 seconds\n"
     "Calculated/measured orbital parameters:\n"
     "  Orbital radius meters:\n"
     "    max (aphelion):   1.521000e11\n"
     "    min (perihelion): 1.470950e11\n"
     "  Orbital velocity m/s:\n"
     "    max: 3.028790e4\n"
     "    min: 2.929125e4\n"
     "  Orbital energy joules (should be constant):\n"
     "    mean: -2.649179e33\n"
     "Simulation results:\n"
     "  Iterations: 3155760\n"
     "  Orbital radius meters:\n"
     "    max: 1.521000e11\n"
     "    min: 1.470950e11\n"
     "  Orbital velocity m/s:\n"
     "    max: 3.028790e4\n"
     "    min: 2.929125e4\n"
     "  Orbital energy joules:\n"
     "    max:   -2.649179e33\n"
     "    min:   -2.649179e33\n"
     "    error: 0.0000067%\n"
     "\n",
     true},
    {"helioloop-energy",
     "Model: Earth orbit\n"
     "Step Δt, seconds: 10.00\n"
     "Calculated/masured orbital parameters:\n"
     "  Orbital radius meters:\n"
     "    max (aphelion):   1.521000e11\n"
     "    min (perihelion): 1.470950e11\n"
     "  Orbital velocity m/s:\n"
     "    max: 3.028790e4\n"
     "    min: 2.929125e4\n"
     "  Orbital energy joules (should be constant):\n"
     "    mean: -2.649179e33\n"
     "Simulation results:\n"
     "  Orbital radius meters:\n"
     "    max: 1.521000e11\n"
     "    min: 1.470950e11\n"
     "  Orbital velocity m/s:\n"
     "    max: 3.028790e4\n"
     "    min: 2.929125e4\n"
     "  Orbital energy joules:\n"
     "    max:   -2.649179e33\n"
     "    min:   -2.649179e33\n"
     "    error: 0.0000067%\n",
     false},
    {"helioloop-baseline",
     "Model Δt, seconds: 5.00e0\n"
     "Earth orbital parameters:\n"
     "  Aphelion radius meters: 1.52100e11\n"
     "  Perihelion radius meters: 1.47095e11\n"
     "  Expected max orbital velocity m/s: 3.029e4\n"
     "  Expected min orbital velocity m/s: 2.929e4\n"
     "  Initial Computed Orbital velocity m/s: 2.929e4\n"
     "Simulation results:\n"
     "  Radius meters max: 1.52100e11, min = 1.47095e11\n"
     "  Velocity m/s max: 3.029e4, min = 2.929e4\n",
     false},
};

void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

enum class Stdout {
  pipe,            // read by the test
  closed,          // not open at all
  no_reader,       // a pipe whose read end is closed
  dev_full,        // /dev/full
  file,            // a regular file, read back by the test
  read_only_file,  // a regular file opened for reading only
  pipe_read_end,   // the read end of a pipe
};

struct Launch {
  Stdout out = Stdout::pipe;
  bool close_stdin = false;
  bool close_stderr = false;
  std::vector<std::string> args{};
  std::size_t read_size = 65536;  // bytes per read of stdout
  useconds_t pause = 0;           // between reads
  int leave_after_lines = -1;     // the reader closes its end after this many lines
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t descriptor_limit = RLIM_INFINITY;
  bool core_dumps = true;  // as the test's own limit allows; off where an abort is expected
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  bool core = false;
  double wall_ms = 0;  // from before the fork to after the child was reaped
};

void close_if_open(int fd) {
  if (fd >= 0) {
    ::close(fd);
  }
}

// A fresh regular file for the child's stdout, already unlinked.
int scratch_file() {
  std::string path = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
  path += "/helioloop-e2e-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd >= 0) {
    ::unlink(path.c_str());
  }
  return fd;
}

std::string contents(int fd) {
  std::string text;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) {
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

Outcome run(const Program& program, const Launch& launch) {
  const std::string path = std::string{HELIOLOOP_BIN_DIR} + "/" + program.name;
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  if (launch.out == Stdout::no_reader) {
    close_if_open(out[0]);
    out[0] = -1;
  }
  int file = -1;
  if (launch.out == Stdout::file || launch.out == Stdout::read_only_file) {
    file = scratch_file();
    if (file < 0) {
      ADD_FAILURE() << "scratch file";
      return {};
    }
  }

  std::vector<std::string> args{path};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // What the program does about SIGPIPE and SIGXFSZ must be its own doing.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit file_size{launch.file_size_limit, launch.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &file_size);
    // A child that hangs is ended by SIGXCPU, not waited for.
    const rlimit cpu{120, 120};
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (!launch.core_dumps) {
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
    }
    if (launch.close_stdin) {
      ::close(0);
    }
    switch (launch.out) {
      case Stdout::pipe:
      case Stdout::no_reader:
        ::dup2(out[1], 1);
        break;
      case Stdout::closed:
        ::close(1);
        break;
      case Stdout::dev_full:
        ::dup2(::open("/dev/full", O_WRONLY | O_CLOEXEC), 1);
        break;
      case Stdout::file:
        ::dup2(file, 1);
        break;
      case Stdout::read_only_file:
        ::dup2(::open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_RDONLY | O_CLOEXEC), 1);
        break;
      case Stdout::pipe_read_end:
        ::dup2(out[0], 1);
        break;
    }
    if (launch.close_stderr) {
      ::close(2);
    } else {
      ::dup2(err[1], 2);
    }
    // Last, as it may leave no descriptor to open for the lines above.
    const rlimit descriptors{launch.descriptor_limit, launch.descriptor_limit};
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  close_if_open(out[1]);
  close_if_open(err[1]);
  if (launch.out != Stdout::pipe) {
    close_if_open(out[0]);
    out[0] = -1;
  }

  Outcome outcome;
  int lines = 0;
  while (out[0] >= 0 || err[0] >= 0) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      continue;
    }
    char buffer[65536];
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(out[0], buffer, std::min(sizeof buffer, launch.read_size));
      if (n <= 0) {
        close_if_open(out[0]);
        out[0] = -1;
      } else {
        outcome.out.append(buffer, static_cast<std::size_t>(n));
        for (ssize_t i = 0; i < n; ++i) {
          lines += buffer[i] == '\n';
        }
        if (launch.leave_after_lines >= 0 && lines >= launch.leave_after_lines) {
          close_if_open(out[0]);
          out[0] = -1;
        }
        if (launch.pause > 0) {
          ::usleep(launch.pause);
        }
      }
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::read(err[0], buffer, sizeof buffer);
      if (n <= 0) {
        close_if_open(err[0]);
        err[0] = -1;
      } else {
        outcome.err.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
    outcome.core = WCOREDUMP(status);
  }
  if (file >= 0) {
    outcome.out = contents(file);
    ::close(file);
  }
  return outcome;
}

// "Elapsed algorithm time: " then F(3) of the run's milliseconds (no sign,
// no leading zeros, exactly three decimals), then " ms" and the line feed.
// Returns the figure, or a negative number when the line is malformed.
double timing_line_ms(const std::string& line) {
  // POSIX's regex rather than std::regex, whose inlined state machine makes
  // g++ 12 warn at -O1 under the sanitizers.
  regex_t form;
  if (::regcomp(&form, "^Elapsed algorithm time: ((0|[1-9][0-9]*)\\.[0-9]{3}) ms\n$", REG_EXTENDED) != 0) {
    return -1;
  }
  regmatch_t figure[2];
  const bool matched = ::regexec(&form, line.c_str(), 2, figure, 0) == 0;
  ::regfree(&form);
  return matched ? std::stod(line.substr(figure[1].rm_so, figure[1].rm_eo - figure[1].rm_so)) : -1;
}

// Three million steps each wait for a pow call and a chain of dependent
// multiplies: no machine does that in under a few milliseconds.
constexpr double fastest_plausible_run_ms = 5;

void expect_report(const Program& program, const Outcome& outcome) {
  if (!program.timed) {
    EXPECT_EQ(outcome.out, program.report);
    return;
  }
  const std::string fixed{program.report};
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
  const std::string report{GetParam().report};
  const std::size_t first_line = report.find('\n') + 1;
  const std::size_t before_run = report.find("Simulation results:\n");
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

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(programs), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
