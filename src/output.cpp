#include "output.hpp"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace helioloop {

namespace {

// write(2) returned 0 for a non-empty buffer: no progress and no errno.
constexpr int wrote_nothing = -1;

// All of data, continued after a short write and repeated after EINTR.
// Returns 0, the errno of the failed write, or wrote_nothing.
int write_all(Output::WriteFn write_fn, int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write_fn(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written == 0) {
      return wrote_nothing;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

void start_up() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) {
      continue;
    }
    if (errno != EBADF) {
      std::abort();
    }
    // The lower descriptors are open by now, so open() takes exactly this one.
    if (::open("/dev/null", O_RDWR) != fd) {
      std::abort();
    }
  }
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    std::abort();
  }
}

Output::Output(std::string_view program, int fd, WriteFn write_fn) : program_{program}, fd_{fd}, write_fn_{write_fn} {}

Output::~Output() { flush(); }

void Output::write(std::string_view text) {
  held_.append(text);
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
  // A closed descriptor takes the text and drops it.
  if (error != 0 && error != EBADF) {
    fail(error);
  }
  held_.erase(0, size);
}

void Output::fail(int error) const {
  std::string message = program_ + ": failed printing to stdout: ";
  if (error == wrote_nothing) {
    message += "failed to write whole buffer";
  } else {
    message += std::strerror(error);
    message += " (os error " + std::to_string(error) + ")";
  }
  message += '\n';
  write_all(::write, STDERR_FILENO, message.data(), message.size());
  std::_Exit(failure_status);
}

}  // namespace helioloop
