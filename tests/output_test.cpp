#include "output.hpp"

#include <fcntl.h>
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

TEST_F(OutputTest, AClosedDescriptorDropsTheTextAndGoesOn) {
  FakeWrite::plans = {{0, EBADF}};
  Output out{"test", 1, FakeWrite::write};
  out.line("dropped");
  out.line("kept");
  EXPECT_EQ(FakeWrite::taken, "kept\n");
  EXPECT_EQ(FakeWrite::handed, (std::vector<std::string>{"dropped\n", "kept\n"}));
}

TEST_F(OutputTest, ARealClosedDescriptorIsNoFailure) {
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  Output out{"test", fd};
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

bool is_null_device(int fd) {
  struct stat null_device {};
  struct stat st {};
  return ::stat("/dev/null", &null_device) == 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null_device.st_rdev && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
}

[[noreturn]] void start_up_with_all_three_closed() {
  ::close(0);
  ::close(1);
  ::close(2);
  std::signal(SIGPIPE, SIG_DFL);
  start_up();
  struct sigaction pipe_action {};
  ::sigaction(SIGPIPE, nullptr, &pipe_action);
  const bool ok = is_null_device(0) && is_null_device(1) && is_null_device(2) && pipe_action.sa_handler == SIG_IGN;
  std::_Exit(ok ? 0 : 1);
}

[[noreturn]] void start_up_with_stdout_a_pipe() {
  int fds[2];
  if (::pipe(fds) != 0 || ::dup2(fds[1], 1) != 1) {
    std::_Exit(2);
  }
  start_up();
  struct stat st {};
  std::_Exit(::fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) ? 0 : 1);
}

TEST(OutputDeathTest, AnyOtherFailureEndsTheProgramWithStatus101) {
  EXPECT_EXIT(fail_on_the_second_line(), ::testing::ExitedWithCode(101),
              "^helioloop: failed printing to stdout: Input/output error \\(os error 5\\)\n$");
}

TEST(OutputDeathTest, AWriteThatTakesNothingIsAFailure) {
  EXPECT_EXIT(write_that_takes_nothing(), ::testing::ExitedWithCode(101),
              "^helioloop: failed printing to stdout: failed to write whole buffer\n$");
}

TEST(StartUpDeathTest, ClosedStandardDescriptorsBecomeTheNullDevice) {
  EXPECT_EXIT(start_up_with_all_three_closed(), ::testing::ExitedWithCode(0), "");
}

TEST(StartUpDeathTest, OpenDescriptorsAreLeftAlone) {
  EXPECT_EXIT(start_up_with_stdout_a_pipe(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace helioloop
