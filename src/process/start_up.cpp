#include "process/start_up.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "process/ending.hpp"
#include "process/failure.hpp"
#include "process/output.hpp"
#include "process/run_main.hpp"

namespace helioloop {

namespace {

// Made up front: once memory has run out, nothing more can be allocated.
char out_of_memory_line[128];
std::size_t out_of_memory_size = 0;
std::string program_name;
std::terminate_handler runtime_terminate = nullptr;

[[noreturn]] void out_of_memory() {
  write_all(::write, STDERR_FILENO, out_of_memory_line, out_of_memory_size);
  end_failed(out_of_memory_status);
}

// The runtime calls std::terminate with no exception active when it cannot
// allocate the exception it is about to throw; no code here rethrows outside
// a handler. A Failure or an Answer that no run_main caught ends the
// process as run_main would, but for the unwinding (the undo still runs).
// Another exception that escapes is a fault of the code, and goes to the
// runtime's own handler, which names it.
[[noreturn]] void terminated() {
  const std::exception_ptr escaped = std::current_exception();
  if (escaped == nullptr) {
    out_of_memory();
  }
  try {
    std::rethrow_exception(escaped);
  } catch (const Failure& failure) {
    end_with(failure);
  } catch (const Answer& answer) {
    end_with(program_name, answer);
  } catch (...) {
  }
  if (runtime_terminate != nullptr) {
    runtime_terminate();
  }
  std::abort();
}

void prepare_out_of_memory(std::string_view program) {
  constexpr std::string_view tail = "out of memory\n";
  constexpr std::string_view colon = ": ";
  const std::size_t name = std::min(program.size(), sizeof out_of_memory_line - colon.size() - tail.size());
  char* end = std::copy_n(program.data(), name, out_of_memory_line);
  if (name > 0) {
    end = std::copy(colon.begin(), colon.end(), end);
  }
  end = std::copy(tail.begin(), tail.end(), end);
  out_of_memory_size = static_cast<std::size_t>(end - out_of_memory_line);
  std::set_new_handler(out_of_memory);
  const std::terminate_handler previous = std::set_terminate(terminated);
  if (previous != terminated) {
    runtime_terminate = previous;
  }
}

// Before the binary's static objects are made, since one that allocates
// would otherwise meet the runtime's handlers; under the name the process
// was started by, until start_up gives the program's own.
#if defined(__GNUC__)
[[gnu::constructor(101)]] void prepare_before_static_objects() {
#if defined(__GLIBC__)
  prepare_out_of_memory(program_invocation_short_name);
#else
  prepare_out_of_memory("");
#endif
}
#endif

[[noreturn]] void abort_start_up(std::string_view program, const std::string& why, int error) {
  tell(std::string{program} + ": " + why + ": " + os_error_text(error));
  std::abort();
}

}  // namespace

void start_up(std::string_view program) {
  // First: the checks below allocate their diagnostics.
  prepare_out_of_memory(program);
  program_name = program;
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
