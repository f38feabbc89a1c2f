#pragma once

// Runs a built program for real: fork and exec with its standard descriptors
// on pipes, files, devices, sockets or closed, and with resource limits and
// signal dispositions set in the child.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

namespace helioloop::test {

enum class Stdout {
  pipe,            // read by the test
  closed,          // not open at all
  no_reader,       // a pipe whose read end is closed
  dev_full,        // /dev/full
  file,            // a regular file, read back by the test
  read_only_file,  // a regular file opened for reading only
  pipe_read_end,   // the read end of a pipe
  // A pipe set O_NONBLOCK and filled to the last byte before the program
  // starts, and read only once it has ended.
  full_nonblocking_pipe,
  // One end of a SOCK_SEQPACKET socket pair, which keeps write boundaries:
  // each of Outcome::reads is then exactly one write(2) of the program.
  seqpacket,
  // One end of a SOCK_STREAM socket pair, read by the test.
  stream_socket,
  // A pipe of one page set O_NONBLOCK by its owner, read by the test as
  // it comes: a table of more than a page meets it full.
  nonblocking_pipe,
  // A TCP connection on the loopback, both ends' buffers as small as the
  // system makes them, read by the test: with a slow reader a write of a
  // few kilobytes waits part-way, and a signal then cuts it short.
  tcp_socket,
};

struct Launch {
  Stdout out = Stdout::pipe;
  bool close_stdin = false;
  bool close_stderr = false;
  bool stderr_terminal = false;  // stderr a pseudo-terminal, read by the test as a pipe would be
  std::vector<std::string> args{};
  std::size_t read_size = 65536;  // bytes per read of stdout
  useconds_t pause = 0;           // between reads
  // No read of stdout before this long since the start; a full
  // non-blocking pipe is then read from that time, not only at the end, and
  // Outcome::out holds what came after its filling.
  int read_after_ms = -1;
  int leave_after_lines = -1;     // the reader closes its end after this many lines
  std::string leave_after_err{};  // or once standard error holds this text
  // The test sends this signal to the program once it has read this many
  // lines, as a user's kill or Ctrl-C does.
  int signal_after_lines = -1;
  int signal = SIGTERM;
  // Or once this long has passed since the start, wherever stdout goes.
  int signal_after_ms = -1;
  // Or once standard error holds this text (a progress line, say).
  std::string signal_after_err{};
  // Then the same signal again this long after the first, as a storm of
  // them or an impatient user sends it; -1 for one signal only.
  int second_signal_after_us = -1;
  // Or once the file of Stdout::file holds this many bytes.
  long signal_after_bytes = -1;
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t descriptor_limit = RLIM_INFINITY;
  rlim_t address_space_limit = RLIM_INFINITY;  // bytes, as prlimit --as sets it
  rlim_t stack_limit = RLIM_INFINITY;          // bytes, as ulimit -s sets it in KiB; the stack then unrandomised
  bool stack_randomised = false;               // or, with the limit, placed at random as by default
  bool core_dumps = true;                      // as the test's own limit allows; off where an abort is expected
  // SIGPIPE and SIGXFSZ as the child inherits them: ignored, as a shell's
  // `trap '' PIPE XFSZ` leaves them, or at their default, which kills.
  bool signals_ignored = false;
  // A child that spins is ended by SIGXCPU, one that hangs is killed at the
  // wall limit: neither is waited for.
  rlim_t cpu_seconds = 120;
  int wall_seconds = 240;
  // A seccomp filter, as a sandbox sets one, makes this system call fail
  // with EPERM in the program; -1 for none.
  long denied_syscall = -1;
  // The program runs as this user and group where the test runs as root
  // (for a directory root could write anyway); -1 for the test's own.
  int user = -1;
  // "NAME=value" added to the program's environment (LD_PRELOAD=...).
  std::vector<std::string> environment{};
};

struct Outcome {
  std::string out;
  std::vector<std::string> reads;  // out as the test read it
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  bool core = false;
  double wall_ms = 0;  // from before the fork to after the child was reaped
  double cpu_ms = 0;   // the child's user and system time
};

// The child's status when its set-up fails (a dup2, an open, a limit, the
// filter, the exec), with a line on stderr that names the call and errno.
inline constexpr int set_up_failure_status = 125;

// Runs the program at path with the arguments and descriptors of launch.
// RLIM_INFINITY in a limit leaves it as the test has it.
Outcome run(const std::string& path, const Launch& launch);

// A command's refusal of a bad argument: status 2, nothing on stdout, one
// line on stderr that starts with "<program>: " and names what was refused.
void expect_refused(const Outcome& outcome, const std::string& program, const std::string& named);

}  // namespace helioloop::test
