#include "process/start_up.hpp"

#include "process/failure.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>

namespace helioloop {
namespace {

bool is_null_device(int fd) {
  struct stat null_device {};
  struct stat st {};
  return ::stat("/dev/null", &null_device) == 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null_device.st_rdev && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
}

bool is_ignored(int signal) {
  struct sigaction action {};
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

[[noreturn]] void start_up_with_all_three_closed() {
  ::close(0);
  ::close(1);
  ::close(2);
  std::signal(SIGPIPE, SIG_DFL);
  std::signal(SIGXFSZ, SIG_DFL);
  start_up("helioloop");
  const bool ok =
      is_null_device(0) && is_null_device(1) && is_null_device(2) && is_ignored(SIGPIPE) && is_ignored(SIGXFSZ);
  std::_Exit(ok ? 0 : 1);
}

[[noreturn]] void start_up_with_stdout_a_pipe() {
  int fds[2];
  if (::pipe(fds) != 0 || ::dup2(fds[1], 1) != 1) {
    std::_Exit(2);
  }
  start_up("helioloop");
  struct stat st {};
  std::_Exit(::fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) ? 0 : 1);
}

// No descriptor may be opened at all, so the null device cannot stand in
// for the closed stdin; stderr stays open to say so.
[[noreturn]] void start_up_without_descriptors_left() {
  ::close(0);
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0 || ::setrlimit(RLIMIT_NOFILE, &none) != 0) {
    std::_Exit(2);
  }
  start_up("helioloop");
  std::_Exit(0);
}

TEST(StartUpDeathTest, ClosedStandardDescriptorsBecomeTheNullDevice) {
  EXPECT_EXIT(start_up_with_all_three_closed(), ::testing::ExitedWithCode(0), "");
}

TEST(StartUpDeathTest, OpenDescriptorsAreLeftAlone) {
  EXPECT_EXIT(start_up_with_stdout_a_pipe(), ::testing::ExitedWithCode(0), "");
}

TEST(StartUpDeathTest, NoNullDeviceAbortsAndSaysWhy) {
  EXPECT_EXIT(start_up_without_descriptors_left(), ::testing::KilledBySignal(SIGABRT),
              "^helioloop: cannot open /dev/null in place of closed descriptor 0: Too many open files "
              "\\(os error 24\\)\n");
}

// The two ways memory runs out in a program: an allocation the system
// refuses, and an exception the runtime has no memory to make, when it calls
// std::terminate with no exception active.
// Kept, so that the compiler cannot drop the allocation.
void* volatile allocated = nullptr;
// More than any address space holds, 32-bit ones included (where half of
// it can be had); volatile, so that no compiler judges the size itself.
volatile std::size_t more_than_there_is = std::numeric_limits<std::size_t>::max() - 4095;

struct Shortage {
  const char* name;
  void (*run)();
};

const Shortage shortages[] = {
    {"an allocation refused", [] { allocated = ::operator new(more_than_there_is); }},
    {"no memory to throw in", [] { std::terminate(); }},
};

TEST(OutOfMemoryDeathTest, EndsWithOneLineAndStatusOne) {
  for (const Shortage& shortage : shortages) {
    SCOPED_TRACE(shortage.name);
#if defined(__SANITIZE_ADDRESS__)
    if (shortage.run == shortages[0].run) {
      continue;  // the sanitizer reports a request this size itself
    }
#endif
    EXPECT_EXIT(
        {
          start_up("helioloop");
          shortage.run();
        },
        ::testing::ExitedWithCode(1), "^helioloop: out of memory\n$");
  }
}

// An exception that escapes is a fault of the code, not a shortage: the
// runtime's handler names it and aborts.
TEST(OutOfMemoryDeathTest, AnEscapingExceptionIsNotCalledOutOfMemory) {
  static void (*const volatile thrower)() = [] { throw std::runtime_error{"escaped"}; };
  EXPECT_DEATH(
      {
        start_up("helioloop");
        // Out of a noexcept function, past the test's own handler.
        []() noexcept { thrower(); }();
      },
      "escaped");
}

// A Failure or an Answer that leaves a main without run_main's catch ends the
// process as run_main would: the one line and its status, or the answer.
TEST(StartUpDeathTest, AnEscapingFailureOrAnswerEndsAsRunMainEndsIt) {
  static void (*const volatile fails)() = [] { throw Failure{2, "helioloop-x: unknown option '--y'"}; };
  static void (*const volatile answers)() = [] { throw Answer{"Usage: helioloop-x\n"}; };
  EXPECT_EXIT(
      {
        start_up("helioloop-x");
        []() noexcept { fails(); }();
      },
      ::testing::ExitedWithCode(2), "^helioloop-x: unknown option '--y'\n$");
  EXPECT_EXIT(
      {
        start_up("helioloop-x");
        []() noexcept { answers(); }();
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace helioloop
