#include "output.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace helioloop {
namespace {

// A scripted write(2): each call takes the next planned outcome (a byte
// limit, or an errno to fail with) and records what it was handed and took.
struct Plan {
  std::size_t limit = SIZE_MAX;
  int error = 0;
};

struct FakeWrite {
  static inline std::deque<Plan> plans;
  static inline std::vector<std::string> handed;  // each call's whole buffer
  static inline std::string taken;                // what the "file" received

  static ssize_t write(int /*fd*/, const void* data, std::size_t size) {
    const std::string text{static_cast<const char*>(data), size};
    handed.push_back(text);
    Plan plan;
    if (!plans.empty()) {
      plan = plans.front();
      plans.pop_front();
    }
    if (plan.error != 0) {
      errno = plan.error;
      return -1;
    }
    const std::size_t n = std::min(size, plan.limit);
    taken += text.substr(0, n);
    return static_cast<ssize_t>(n);
  }
};

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeWrite::plans.clear();
    FakeWrite::handed.clear();
    FakeWrite::taken.clear();
  }
};

TEST_F(OutputTest, HoldsTextUntilALineFeedThenWritesThroughTheLastOne) {
  Output out{"test", 1, FakeWrite::write};
  out.write("Model: ");
  out.write("Earth");
  EXPECT_TRUE(FakeWrite::handed.empty());
  out.write(" orbit\nSimulator");
  out.write(" step\nab\ncd");
  EXPECT_EQ(FakeWrite::handed, (std::vector<std::string>{"Model: Earth orbit\n", "Simulator step\nab\n"}));
}

TEST_F(OutputTest, ALineIsOneWriteEvenWithAnEmptyLineBeforeIt) {
  Output out{"test", 1, FakeWrite::write};
  out.line("  Iterations: ", std::string{"3155760"});
  out.line("\nElapsed algorithm time: ", "1.000", " ms");
  EXPECT_EQ(FakeWrite::handed,
            (std::vector<std::string>{"  Iterations: 3155760\n", "\nElapsed algorithm time: 1.000 ms\n"}));
}

TEST_F(OutputTest, HeldTextIsWrittenAtTheEnd) {
  {
    Output out{"test", 1, FakeWrite::write};
    out.write("no line feed");
    EXPECT_TRUE(FakeWrite::handed.empty());
  }
  EXPECT_EQ(FakeWrite::taken, "no line feed");
}

TEST_F(OutputTest, ShortWritesAreContinued) {
  FakeWrite::plans = {{3, 0}, {1, 0}, {5, 0}};
  Output out{"test", 1, FakeWrite::write};
  out.line("Simulation results:");
  out.line("next");
  EXPECT_EQ(FakeWrite::taken, "Simulation results:\nnext\n");
  ASSERT_GE(FakeWrite::handed.size(), 3u);
  EXPECT_EQ(FakeWrite::handed[1], "ulation results:\n");
}

TEST_F(OutputTest, InterruptedWritesAreRepeated) {
  FakeWrite::plans = {{0, EINTR}, {0, EINTR}, {4, 0}, {0, EINTR}};
  Output out{"test", 1, FakeWrite::write};
  out.line("interrupted");
  EXPECT_EQ(FakeWrite::taken, "interrupted\n");
  EXPECT_EQ(FakeWrite::handed.size(), 5u);
}

// A descriptor number that is not open in this process.
int closed_descriptor() {
  const int fd = ::open("/dev/null", O_WRONLY);
  ::close(fd);
  return fd;
}

TEST_F(OutputTest, ADescriptorThatIsNotOpenDropsTheTextAndGoesOn) {
  FakeWrite::plans = {{0, EBADF}};
  Output out{"test", closed_descriptor(), FakeWrite::write};
  out.line("dropped");
  out.line("kept");
  EXPECT_EQ(FakeWrite::taken, "kept\n");
  EXPECT_EQ(FakeWrite::handed, (std::vector<std::string>{"dropped\n", "kept\n"}));
}

TEST_F(OutputTest, ARealDescriptorThatIsNotOpenIsNoFailure) {
  Output out{"test", closed_descriptor()};
  out.line("into a descriptor that is not open");
  out.line("and on");
  SUCCEED();
}

// The failing paths end the process, so each runs in a child of its own.

[[noreturn]] void fail_on_the_second_line() {
  FakeWrite::plans = {{SIZE_MAX, 0}, {0, EIO}};
  Output out{"helioloop", 1, FakeWrite::write};
  out.line("written");
  out.line("fails");
  std::fprintf(stderr, "went on after the failure\n");
  std::_Exit(0);
}

[[noreturn]] void write_that_takes_nothing() {
  FakeWrite::plans = {{0, 0}};
  Output out{"helioloop", 1, FakeWrite::write};
  out.line("stuck");
  std::_Exit(0);
}

// EBADF from a descriptor that is open, as the system says when asked.
[[noreturn]] void bad_descriptor_that_is_open() {
  FakeWrite::plans = {{0, EBADF}};
  Output out{"helioloop", ::open("/dev/null", O_WRONLY), FakeWrite::write};
  out.line("lost");
  std::fprintf(stderr, "went on after the failure\n");
  std::_Exit(0);
}

// The same with a real write(2) into a file opened for reading only.
[[noreturn]] void write_into_a_read_only_descriptor() {
  Output out{"helioloop", ::open("/dev/null", O_RDONLY)};
  out.line("lost");
  std::fprintf(stderr, "went on after the failure\n");
  std::_Exit(0);
}

TEST(OutputDeathTest, AFailedWriteEndsTheProgramWithStatus101) {
  EXPECT_EXIT(fail_on_the_second_line(), ::testing::ExitedWithCode(101),
              "^helioloop: failed printing to stdout: Input/output error \\(os error 5\\)\n$");
  EXPECT_EXIT(write_that_takes_nothing(), ::testing::ExitedWithCode(101),
              "^helioloop: failed printing to stdout: failed to write whole buffer\n$");
}

TEST(OutputDeathTest, AnOpenDescriptorThatCannotBeWrittenIsAFailure) {
  const char* diagnostic = "^helioloop: failed printing to stdout: Bad file descriptor \\(os error 9\\)\n$";
  EXPECT_EXIT(bad_descriptor_that_is_open(), ::testing::ExitedWithCode(101), diagnostic);
  EXPECT_EXIT(write_into_a_read_only_descriptor(), ::testing::ExitedWithCode(101), diagnostic);
}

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

}  // namespace
}  // namespace helioloop
