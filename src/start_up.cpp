/*
 * Prepares the process for output: descriptors 0 to 2 are all open afterwards, and writes that
 * would raise SIGPIPE or SIGXFSZ fail with an error instead. It belongs before any file is opened,
 * since a file could otherwise take a closed standard descriptor's number. A failed step aborts
 * with a message.
 */
#include "start_up.hpp"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "output.hpp"

namespace helioloop {

namespace {

[[noreturn]] void abort_start_up(std::string_view program, const std::string& why, int error) {
  tell(std::string{program} + ": " + why + ": " + os_error_text(error));
  std::abort();
}

}  // namespace

void start_up(std::string_view program) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) {
      continue;
    }
    if (errno != EBADF) {
      abort_start_up(program, "cannot check descriptor " + std::to_string(fd), errno);
    }
    // The lower descriptors are open by now, so open() takes exactly this one.
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd != fd) {
      // If open succeeded with another number, errno tells nothing about it, so EBADF is reported.
      abort_start_up(program, "cannot open /dev/null in place of closed descriptor " + std::to_string(fd),
                     null_fd < 0 ? errno : EBADF);
    }
  }
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    if (std::signal(signal, SIG_IGN) == SIG_ERR) {
      abort_start_up(program, "cannot ignore signal " + std::to_string(signal), errno);
    }
  }
}

}  // namespace helioloop
