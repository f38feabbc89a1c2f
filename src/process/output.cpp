#include "process/output.hpp"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "process/ending.hpp"
#include "process/failure.hpp"

namespace helioloop {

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

std::string os_error_text(int error) {
  return std::string{std::strerror(error)} + " (os error " + std::to_string(error) + ")";
}

void tell(std::string_view line) {
  undo_now(Undo::progress_line);
  std::string text{line};
  text += '\n';
  write_all(::write, STDERR_FILENO, text.data(), text.size());
}

Output::Output(std::string_view program, int fd, WriteFn write_fn, std::string_view stream, Mode mode)
    : program_{program},
      stream_{stream},
      fd_{fd},
      write_fn_{write_fn},
      mode_{mode},
      unwinding_{std::uncaught_exceptions()} {}

// A flush that fails throws its Failure out of the destructor, on purpose:
// the run ends with it, and no exception is on its way out then.
Output::~Output() noexcept(false) {  // NOLINT(bugprone-exception-escape)
  if (std::uncaught_exceptions() == unwinding_) {
    flush();
  }
}

void Output::write(std::string_view text) {
  if (failed_) {
    return;
  }
  held_.append(text);
  if (mode_ == Mode::lines) {
    const std::size_t last = held_.rfind('\n');
    if (last != std::string::npos) {
      hand_over(last + 1);
    }
    return;
  }
  while (held_.size() > atomic_bytes) {
    std::size_t end = held_.rfind('\n', atomic_bytes - 1);
    if (end == std::string::npos) {
      end = held_.find('\n', atomic_bytes);
      if (end == std::string::npos) {
        return;  // a line longer than a pipe takes at once, not yet ended
      }
    }
    hand_over(end + 1);
  }
}

void Output::flush() {
  if (!held_.empty() && !failed_) {
    hand_over(held_.size());
  }
}

void Output::abandon() {
  failed_ = true;
  held_.clear();
}

void Output::hand_over(std::size_t size) {
  const int error =
      mode_ == Mode::lines ? write_all(write_fn_, fd_, held_.data(), size) : hand_over_rows(held_.data(), size);
  if (error != 0) {
    fail(error);
  }
  held_.erase(0, size);
}

namespace {

bool would_block(int error) {
#if EAGAIN != EWOULDBLOCK
  if (error == EWOULDBLOCK) {
    return true;
  }
#endif
  return error == EAGAIN;
}

}  // namespace

// write_all, with a wait where a non-blocking descriptor is full, and a
// deferred signal taken where the bytes written so far end a row: a write
// blocked on a full pipe returns EINTR for it, having taken nothing.
int Output::hand_over_rows(const char* data, std::size_t size) const {
  begin_hand_over();
  for (std::size_t done = 0; done < size;) {
    if (signal_deferred() && (done == 0 || data[done - 1] == '\n')) {
      take_deferred_signal();
    }
    const ssize_t written = write_fn_(fd_, data + done, size - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written == 0) {
      end_hand_over();
      return wrote_nothing;
    } else if (would_block(errno)) {
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      const int error = errno;
      end_hand_over();
      return error;
    }
  }
  end_hand_over();
  return 0;
}

void Output::fail(int error) {
  failed_ = true;
  held_.clear();
  throw Failure{failure_status,
                program_ + ": failed printing to " + stream_ + ": " +
                    (error == wrote_nothing ? std::string{"failed to write whole buffer"} : os_error_text(error))};
}

}  // namespace helioloop
