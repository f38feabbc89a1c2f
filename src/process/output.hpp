#pragma once

#include <limits.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace helioloop {

// "No space left on device (os error 28)": the system's description of an
// errno, then its number.
std::string os_error_text(int error);

// One line on stderr, whatever becomes of it, a progress line on the
// terminal cleared first (ending.hpp).
void tell(std::string_view line);

// write(2) returned 0 for a non-empty buffer: no progress and no errno.
inline constexpr int wrote_nothing = -1;

// All of data, continued after a short write and repeated after EINTR, with
// no allocation. Returns 0, the errno of the failed write, or wrote_nothing.
int write_all(ssize_t (*write_fn)(int fd, const void* data, std::size_t size), int fd, const char* data,
              std::size_t size);

// A writer on a descriptor, standard output by default. A failure throws a
// Failure (failure.hpp) of status 101 and the line
//   <program>: failed printing to stdout: <reason> (os error <errno>)
// and the writer writes nothing more. A writer on another descriptor names
// its stream in that line instead.
//
// Output::lines, the programs' reports: line-buffered whether the
// descriptor is a terminal, a pipe or a file; text is held until a line
// feed, then everything through the last line feed goes to the system in
// one write(2). A full non-blocking descriptor (EAGAIN) is a failure.
//
// Output::rows, the commands' tables: whole lines are held and handed over
// together, no write larger than a pipe takes at once (PIPE_BUF), so that a
// reader never gets part of a row however the writer ends; a line longer
// than that goes alone. A full non-blocking descriptor is waited for, as a
// blocking one would be.
//
// Either way a write is continued after a short write and repeated after
// EINTR; a signal deferred by end_signals_between_rows is taken at the end
// of a row.
class Output {
 public:
  using WriteFn = ssize_t (*)(int fd, const void* data, std::size_t size);

  enum class Mode { lines, rows };

  static constexpr int failure_status = 101;
  static constexpr std::size_t atomic_bytes = PIPE_BUF;

  explicit Output(std::string_view program, int fd = STDOUT_FILENO, WriteFn write_fn = ::write,
                  std::string_view stream = "stdout", Mode mode = Mode::lines);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // Text still held is written out, a failure thrown as flush throws it;
  // but not while an exception thrown since the writer was made is on its
  // way out: the unfinished text is then dropped.
  ~Output() noexcept(false);  // NOLINT(bugprone-exception-escape)

  void write(std::string_view text);

  // The parts, then a line feed; in Mode::lines the whole line in one
  // system write.
  template <typename... Parts>
  void line(const Parts&... parts) {
    (held_.append(std::string_view{parts}), ...);
    write("\n");
  }

  void flush();

  // The text still held dropped, and nothing more written: for an output
  // given up unfinished.
  void abandon();

 private:
  void hand_over(std::size_t size);
  int hand_over_rows(const char* data, std::size_t size) const;
  [[noreturn]] void fail(int error);

  std::string program_;
  std::string stream_;
  int fd_;
  WriteFn write_fn_;
  Mode mode_;
  std::string held_;
  bool failed_ = false;
  int unwinding_;  // exceptions on their way out when the writer was made
};

}  // namespace helioloop
