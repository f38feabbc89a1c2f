#include "launch.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace helioloop::test {

namespace {

void close_if_open(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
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

// Sets O_NONBLOCK on the write end and fills the pipe until the system takes
// no more, a page at a time and then byte by byte. Returns the bytes taken.
std::size_t fill(int write_end) {
  ::fcntl(write_end, F_SETFL, ::fcntl(write_end, F_GETFL) | O_NONBLOCK);
  const std::string page(4096, '#');
  std::size_t filled = 0;
  for (const std::size_t size : {page.size(), std::size_t{1}}) {
    for (ssize_t n = 0; (n = ::write(write_end, page.data(), size)) > 0;) {
      filled += static_cast<std::size_t>(n);
    }
  }
  return filled;
}

// Everything the pipe holds now, without waiting.
std::string drain(int read_end) {
  ::fcntl(read_end, F_SETFL, ::fcntl(read_end, F_GETFL) | O_NONBLOCK);
  std::string text;
  char buffer[65536];
  for (ssize_t n = 0; (n = ::read(read_end, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// From here on the system call fails with EPERM, in this process and what
// it executes. Returns false where the filter cannot be set.
bool deny(long syscall) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(syscall), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The child's end when its set-up fails: a line on the test's own stderr
// pipe, whatever became of descriptor 2, and status 125, which no program
// under test ends with: never the program run on the wrong descriptors.
[[noreturn]] void set_up_failed(int err_pipe, const char* what) {
  const int error = errno;
  const auto say = [err_pipe](const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
      const ssize_t n = ::write(err_pipe, text, left);
      if (n <= 0) {
        return;
      }
      text += n;
      left -= static_cast<std::size_t>(n);
    }
  };
  say("launch: the child's set-up failed: ");
  say(what);
  say(": ");
  say(std::strerror(error));
  say("\n");
  ::_exit(set_up_failure_status);
}

[[noreturn]] void exec_child(const std::string& path, std::vector<char*>& argv, const Launch& launch, int out[2],
                             int err[2], int file) {
  // Where the child's messages go, kept apart from the descriptors it moves.
  const int err_pipe = ::fcntl(err[1], F_DUPFD_CLOEXEC, 3);
  if (err_pipe < 0) {
    set_up_failed(err[1], "fcntl(F_DUPFD_CLOEXEC)");
  }
  const auto check = [err_pipe](bool done, const char* what) {
    if (!done) {
      set_up_failed(err_pipe, what);
    }
  };
  // What the program does about SIGPIPE and SIGXFSZ must be its own doing.
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    check(std::signal(signal, launch.signals_ignored ? SIG_IGN : SIG_DFL) != SIG_ERR, "signal");
  }
  // RLIM_INFINITY leaves a limit as the test has it.
  if (launch.file_size_limit != RLIM_INFINITY) {
    const rlimit file_size{launch.file_size_limit, launch.file_size_limit};
    check(::setrlimit(RLIMIT_FSIZE, &file_size) == 0, "setrlimit(RLIMIT_FSIZE)");
  }
  const rlimit cpu{launch.cpu_seconds, launch.cpu_seconds};
  check(::setrlimit(RLIMIT_CPU, &cpu) == 0, "setrlimit(RLIMIT_CPU)");
  // As a shell's foreground job has them, whatever the test inherited.
  for (const int signal : {SIGTERM, SIGINT}) {
    check(std::signal(signal, SIG_DFL) != SIG_ERR, "signal");
  }
  // An unlimited stack would change how the system lays out memory.
  if (launch.stack_limit != RLIM_INFINITY) {
    const rlimit stack{launch.stack_limit, launch.stack_limit};
    check(::setrlimit(RLIMIT_STACK, &stack) == 0, "setrlimit(RLIMIT_STACK)");
    // The kernel starts a randomised stack up to 8 KiB below its top, which
    // would make the room under a small limit a matter of chance: without
    // the randomisation the program gets the whole limit, every run.
    const int persona = ::personality(0xffffffff);
    check(persona != -1 &&
              (launch.stack_randomised || ::personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE) != -1),
          "personality(ADDR_NO_RANDOMIZE)");
  }
  if (!launch.core_dumps) {
    const rlimit none{0, 0};
    check(::setrlimit(RLIMIT_CORE, &none) == 0, "setrlimit(RLIMIT_CORE)");
  }
  if (launch.close_stdin) {
    ::close(0);
  }
  const auto to_stdout = [&check](int fd, const char* what) {
    check(fd >= 0, what);
    check(::dup2(fd, 1) == 1, "dup2 onto stdout");
  };
  switch (launch.out) {
    case Stdout::pipe:
    case Stdout::no_reader:
    case Stdout::full_nonblocking_pipe:
    case Stdout::seqpacket:
    case Stdout::stream_socket:
    case Stdout::nonblocking_pipe:
    case Stdout::tcp_socket:
      to_stdout(out[1], "the pipe or socket for stdout");
      break;
    case Stdout::closed:
      ::close(1);
      break;
    case Stdout::dev_full:
      to_stdout(::open("/dev/full", O_WRONLY | O_CLOEXEC), "open(/dev/full)");
      break;
    case Stdout::file:
      to_stdout(file, "the scratch file");
      break;
    case Stdout::read_only_file: {
      const std::string again = "/proc/self/fd/" + std::to_string(file);
      to_stdout(::open(again.c_str(), O_RDONLY | O_CLOEXEC), "open(/proc/self/fd/<scratch file>, O_RDONLY)");
      break;
    }
    case Stdout::pipe_read_end:
      to_stdout(out[0], "the pipe's read end");
      break;
  }
  if (launch.close_stderr) {
    ::close(2);
  } else {
    check(::dup2(err[1], 2) == 2, "dup2 onto stderr");
  }
  // Last, as it may leave no descriptor to open for the lines above.
  if (launch.descriptor_limit != RLIM_INFINITY) {
    const rlimit descriptors{launch.descriptor_limit, launch.descriptor_limit};
    check(::setrlimit(RLIMIT_NOFILE, &descriptors) == 0, "setrlimit(RLIMIT_NOFILE)");
  }
  if (launch.user >= 0 && ::geteuid() == 0) {
    check(::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(launch.user)) == 0 &&
              ::setuid(static_cast<uid_t>(launch.user)) == 0,
          "setuid");
  }
  if (launch.denied_syscall >= 0) {
    check(deny(launch.denied_syscall), "the seccomp filter");
  }
  // Last of all: this process itself needs more room than the program.
  if (launch.address_space_limit != RLIM_INFINITY) {
    const rlimit address_space{launch.address_space_limit, launch.address_space_limit};
    check(::setrlimit(RLIMIT_AS, &address_space) == 0, "setrlimit(RLIMIT_AS)");
  }
  std::vector<char*> environment;
  for (char** each = environ; *each != nullptr; ++each) {
    environment.push_back(*each);
  }
  std::vector<std::string> added = launch.environment;
  for (std::string& each : added) {
    environment.push_back(each.data());
  }
  environment.push_back(nullptr);
  ::execve(path.c_str(), argv.data(), environment.data());
  set_up_failed(err_pipe, "execv");
}

// A connected pair of TCP sockets on the loopback, [0] the test's, [1] the
// program's: the receive and send buffers set before the connection, so
// that the window is as small as they.
bool tcp_pair(int ends[2]) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ends[0] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const int small = 1;  // raised to the system's least
  const bool made =
      listener >= 0 && ends[0] >= 0 && ::setsockopt(listener, SOL_SOCKET, SO_SNDBUF, &small, sizeof small) == 0 &&
      ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small) == 0 &&
      ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(listener, 1) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
      ::connect(ends[0], reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ends[1] = made ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (listener >= 0) {
    ::close(listener);
  }
  return ends[1] >= 0 && ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small) == 0;
}

// A pseudo-terminal: its master to read as a pipe's read end, its slave as
// the write end. Once the slave is closed everywhere, reading the master
// fails with EIO, which the reader takes for the end.
bool open_terminal(int ends[2]) {
  ends[0] = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (ends[0] < 0 || ::fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 || ::grantpt(ends[0]) != 0 ||
      ::unlockpt(ends[0]) != 0) {
    return false;
  }
  const char* const name = ::ptsname(ends[0]);
  ends[1] = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  return ends[1] >= 0;
}

}  // namespace

Outcome run(const std::string& path, const Launch& launch) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  const bool made = launch.out == Stdout::seqpacket ? ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out) == 0
                    : launch.out == Stdout::stream_socket
                        ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) == 0
                    : launch.out == Stdout::tcp_socket ? tcp_pair(out)
                                                       : ::pipe2(out, O_CLOEXEC) == 0;
  if (!made || !(launch.stderr_terminal ? open_terminal(err) : ::pipe2(err, O_CLOEXEC) == 0)) {
    ADD_FAILURE() << "pipe, socket pair or terminal";
    return {};
  }
  if (launch.out == Stdout::no_reader) {
    close_if_open(out[0]);
  }
  const std::size_t filled = launch.out == Stdout::full_nonblocking_pipe ? fill(out[1]) : 0;
  if (launch.out == Stdout::nonblocking_pipe) {
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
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
  const auto deadline = started + std::chrono::seconds{launch.wall_seconds};
  const pid_t pid = ::fork();
  if (pid == 0) {
    exec_child(path, argv, launch, out, err, file);
  }
  close_if_open(out[1]);
  close_if_open(err[1]);
  // The full pipe is read once the child has gone; the others, but the
  // test's pipe and socket, have no reader here.
  int kept = -1;
  if (launch.out == Stdout::full_nonblocking_pipe && launch.read_after_ms < 0) {
    kept = out[0];
    out[0] = -1;
  } else if (launch.out != Stdout::pipe && launch.out != Stdout::seqpacket && launch.out != Stdout::stream_socket &&
             launch.out != Stdout::nonblocking_pipe && launch.out != Stdout::tcp_socket &&
             launch.out != Stdout::full_nonblocking_pipe) {
    close_if_open(out[0]);
  }

  Outcome outcome;
  bool killed = false;
  const auto kill_at_deadline = [&] {
    if (!killed && std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << path << " still running after " << launch.wall_seconds << " s: killed";
      ::kill(pid, SIGKILL);
      killed = true;
    }
  };
  int lines = 0;
  bool signalled = false;
  const auto signal_it = [&] {
    ::kill(pid, launch.signal);
    if (launch.second_signal_after_us >= 0) {
      ::usleep(static_cast<useconds_t>(launch.second_signal_after_us));
      ::kill(pid, launch.signal);
    }
    signalled = true;
  };
  const auto reading_from = started + std::chrono::milliseconds{std::max(launch.read_after_ms, 0)};
  while (out[0] >= 0 || err[0] >= 0) {
    kill_at_deadline();
    const auto now = std::chrono::steady_clock::now();
    if (launch.signal_after_ms >= 0 && !signalled &&
        now >= started + std::chrono::milliseconds{launch.signal_after_ms}) {
      signal_it();
    }
    struct stat written {};
    if (launch.signal_after_bytes >= 0 && !signalled && file >= 0 && ::fstat(file, &written) == 0 &&
        written.st_size >= launch.signal_after_bytes) {
      signal_it();
    }
    const bool reading = now >= reading_from;
    pollfd fds[2] = {{reading ? out[0] : -1, POLLIN, 0}, {err[0], POLLIN, 0}};
    const bool watching = ((launch.signal_after_ms >= 0 || launch.signal_after_bytes >= 0) && !signalled) || !reading;
    if (::poll(fds, 2, watching ? 5 : 100) <= 0) {
      continue;
    }
    char buffer[65536];
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(out[0], buffer, std::min(sizeof buffer, launch.read_size));
      if (n <= 0) {
        close_if_open(out[0]);
      } else {
        outcome.out.append(buffer, static_cast<std::size_t>(n));
        outcome.reads.emplace_back(buffer, static_cast<std::size_t>(n));
        lines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
        if (launch.leave_after_lines >= 0 && lines >= launch.leave_after_lines) {
          close_if_open(out[0]);
        }
        if (launch.signal_after_lines >= 0 && lines >= launch.signal_after_lines && !signalled) {
          signal_it();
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
      } else {
        outcome.err.append(buffer, static_cast<std::size_t>(n));
        if (!launch.signal_after_err.empty() && !signalled &&
            outcome.err.find(launch.signal_after_err) != std::string::npos) {
          signal_it();
        }
        if (!launch.leave_after_err.empty() && outcome.err.find(launch.leave_after_err) != std::string::npos) {
          close_if_open(out[0]);
        }
      }
    }
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    kill_at_deadline();
    ::usleep(1000);
  }
  outcome.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  outcome.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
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
  if (launch.out == Stdout::full_nonblocking_pipe && kept < 0) {
    if (outcome.out.size() < filled || outcome.out.find_first_not_of('#') < filled) {
      ADD_FAILURE() << "the pipe lost its filling";
    }
    outcome.out.erase(0, std::min(filled, outcome.out.size()));
  }
  if (kept >= 0) {
    const std::string held = drain(kept);
    ::close(kept);
    if (held.size() < filled || held.find_first_not_of('#') < filled) {
      ADD_FAILURE() << "the pipe lost its filling";
    }
    outcome.out = held.substr(std::min(filled, held.size()));
  }
  return outcome;
}

void expect_refused(const Outcome& outcome, const std::string& program, const std::string& named) {
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind(program + ": ", 0), 0U) << outcome.err;
  EXPECT_NE(outcome.err.find(named), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
}

}  // namespace helioloop::test
