// The three programs run for real: fork and exec with their standard
// descriptors on pipes, /dev/full, a pipe without a reader, or closed.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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

enum class Stdout { pipe, closed, no_reader, dev_full };

struct Launch {
  Stdout out = Stdout::pipe;
  bool close_stdin = false;
  bool close_stderr = false;
  std::vector<std::string> args;
  std::size_t read_size = 65536;  // bytes per read of stdout
  useconds_t pause = 0;           // between reads
  int leave_after_lines = -1;     // the reader closes its end after this many lines
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
};

void close_or_die(int fd) {
  if (fd >= 0) {
    ::close(fd);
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
    close_or_die(out[0]);
    out[0] = -1;
  }

  std::vector<std::string> args{path};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // What the program does about SIGPIPE must be its own doing.
    std::signal(SIGPIPE, SIG_DFL);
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
      case Stdout::dev_full: {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ::dup2(full, 1);
        break;
      }
    }
    if (launch.close_stderr) {
      ::close(2);
    } else {
      ::dup2(err[1], 2);
    }
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  close_or_die(out[1]);
  close_or_die(err[1]);
  if (launch.out != Stdout::pipe) {
    close_or_die(out[0]);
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
        close_or_die(out[0]);
        out[0] = -1;
      } else {
        outcome.out.append(buffer, static_cast<std::size_t>(n));
        for (ssize_t i = 0; i < n; ++i) {
          lines += buffer[i] == '\n';
        }
        if (launch.leave_after_lines >= 0 && lines >= launch.leave_after_lines) {
          close_or_die(out[0]);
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
        close_or_die(err[0]);
        err[0] = -1;
      } else {
        outcome.err.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

// "Elapsed algorithm time: " then F(3) of a non-negative number, then " ms".
bool is_timing_line(const std::string& line) {
  const std::string head = "Elapsed algorithm time: ";
  const std::string tail = " ms\n";
  if (line.size() < head.size() + 5 + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  const std::string number = line.substr(head.size(), line.size() - head.size() - tail.size());
  const std::size_t point = number.size() - 4;
  const auto digits = [](const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string whole = number.substr(0, point);
  return number[point] == '.' && digits(whole) && digits(number.substr(point + 1)) && (whole == "0" || whole[0] != '0');
}

void expect_report(const Program& program, const std::string& out) {
  if (!program.timed) {
    EXPECT_EQ(out, program.report);
    return;
  }
  const std::string fixed{program.report};
  ASSERT_EQ(out.substr(0, fixed.size()), fixed);
  const std::string timing = out.substr(fixed.size());
  EXPECT_TRUE(is_timing_line(timing)) << timing;
}

std::string diagnostic(const Program& program, const char* reason) {
  return std::string{program.name} + ": failed printing to stdout: " + reason + "\n";
}

class EndToEnd : public ::testing::TestWithParam<Program> {};

TEST_P(EndToEnd, WritesItsReportByteForByte) {
  const Outcome o = run(GetParam(), {});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  expect_report(GetParam(), o.out);
}

TEST_P(EndToEnd, IgnoresItsArguments) {
  Launch launch;
  launch.args = {"--help", "-o", "/tmp/elsewhere", ""};
  const Outcome o = run(GetParam(), launch);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  expect_report(GetParam(), o.out);
}

TEST_P(EndToEnd, RunsWithStandardDescriptorsClosed) {
  struct Case {
    const char* name;
    bool stdin_closed, stdout_closed, stderr_closed;
  };
  const Case cases[] = {
      {"stdin", true, false, false},
      {"stdout", false, true, false},
      {"stderr", false, false, true},
      {"all three", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch;
    launch.close_stdin = c.stdin_closed;
    launch.out = c.stdout_closed ? Stdout::closed : Stdout::pipe;
    launch.close_stderr = c.stderr_closed;
    const Outcome o = run(GetParam(), launch);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    if (!c.stdout_closed) {
      expect_report(GetParam(), o.out);
    }
  }
}

TEST_P(EndToEnd, APipeWithoutReaderFailsWithStatus101NotASignal) {
  Launch launch;
  launch.out = Stdout::no_reader;
  const Outcome o = run(GetParam(), launch);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 101);
  EXPECT_EQ(o.err, diagnostic(GetParam(), "Broken pipe (os error 32)"));
}

TEST_P(EndToEnd, AFullDeviceFailsWithStatus101) {
  Launch launch;
  launch.out = Stdout::dev_full;
  const Outcome o = run(GetParam(), launch);
  EXPECT_EQ(o.status, 101);
  EXPECT_EQ(o.err, diagnostic(GetParam(), "No space left on device (os error 28)"));

  launch.close_stderr = true;
  EXPECT_EQ(run(GetParam(), launch).status, 101);
}

TEST_P(EndToEnd, AReaderThatLeavesEarlyStopsItAtTheNextLine) {
  // Every program writes its first line before the run, which takes far
  // longer than the reader needs to read that line and go.
  Launch launch;
  launch.leave_after_lines = 1;
  const Outcome o = run(GetParam(), launch);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 101);
  EXPECT_EQ(o.err, diagnostic(GetParam(), "Broken pipe (os error 32)"));
  EXPECT_EQ(std::string{GetParam().report}.substr(0, o.out.size()), o.out);
}

TEST_P(EndToEnd, ASlowReaderGetsTheWholeReportInOrder) {
  Launch launch;
  launch.read_size = 3;
  launch.pause = 200;
  const Outcome o = run(GetParam(), launch);
  EXPECT_EQ(o.status, 0);
  expect_report(GetParam(), o.out);
}

INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(programs), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
