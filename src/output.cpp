/*
 * Collects text and hands it to a descriptor in whole lines, through a loop that carries on after
 * short writes and interrupts. write passes on everything up to the last newline and keeps the
 * tail, which flush or the destructor sends. A failed write ends the process with a message on
 * stderr, except on a descriptor that is not open, where the text is dropped.
 */
#include "output.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace helioloop {

int write_all(Output::WriteFn write_fn, int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write_fn(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written == 0) {
      // Returned rather than retried, as a writer that keeps taking nothing would hold the loop
      // forever.
      return wrote_nothing;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

std::string os_error_text(int error) {
  return std::string{std::strerror(error)} + " (os error " + std::to_string(error) + ")";
}

void tell(std::string_view line) {
  std::string text{line};
  text += '\n';
  write_all(::write, STDERR_FILENO, text.data(), text.size());
}

Output::Output(std::string_view program, int fd, WriteFn write_fn, std::string_view stream)
    : program_{program}, stream_{stream}, fd_{fd}, write_fn_{write_fn} {}

Output::~Output() { flush(); }

void Output::write(std::string_view text) {
  held_.append(text);
  // With "a\nbc" held, last is 1: two bytes go out and "bc" waits.
  const std::size_t last = held_.rfind('\n');
  if (last != std::string::npos) {
    hand_over(last + 1);
  }
}

void Output::flush() {
  if (!held_.empty()) {
    hand_over(held_.size());
  }
}

void Output::hand_over(std::size_t size) {
  const int error = write_all(write_fn_, fd_, held_.data(), size);
  // Only a descriptor that really is not open takes the text and drops it:
  // one open for reading only, or on a directory, also fails with EBADF.
  if (error != 0 && !(error == EBADF && !is_open(fd_))) {
    fail(error);
  }
  held_.erase(0, size);
}

void Output::fail(int error) const {
  tell(program_ + ": failed printing to " + stream_ + ": " +
       (error == wrote_nothing ? std::string{"failed to write whole buffer"} : os_error_text(error)));
  // _Exit runs no destructors, so ~Output does not try the failed text again.
  std::_Exit(failure_status);
}

}  // namespace helioloop
