#include "output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

int stdout_fd() { return 1; }
int open_for_writing() { return ::open("/dev/null", O_WRONLY); }
int open_for_reading_only() { return ::open("/dev/null", O_RDONLY); }

struct Failure {
  const char* name;
  std::deque<Plan> plans;  // for the fake write
  int (*open_fd)();
  Output::WriteFn write_fn;
  const char* diagnostic;  // all that stderr receives
};

[[noreturn]] void write_two_lines(const Failure& failure) {
  FakeWrite::plans = failure.plans;
  Output out{"helioloop", failure.open_fd(), failure.write_fn};
  out.line("written");
  out.line("fails");
  std::fprintf(stderr, "went on after the failure\n");
  std::_Exit(0);
}

TEST(OutputDeathTest, AFailedWriteEndsTheProgramWithStatus101) {
  const char* bad_descriptor = "^helioloop: failed printing to stdout: Bad file descriptor \\(os error 9\\)\n$";
  const Failure failures[] = {
      {"EIO on the second line",
       {{SIZE_MAX, 0}, {0, EIO}},
       stdout_fd,
       FakeWrite::write,
       "^helioloop: failed printing to stdout: Input/output error \\(os error 5\\)\n$"},
      {"a write that takes nothing",
       {{0, 0}},
       stdout_fd,
       FakeWrite::write,
       "^helioloop: failed printing to stdout: failed to write whole buffer\n$"},
      // EBADF from a descriptor that is open, as the system says when asked.
      {"EBADF on an open descriptor", {{0, EBADF}}, open_for_writing, FakeWrite::write, bad_descriptor},
      // The same with a real write(2) into a file opened for reading only.
      {"a real write into a read-only descriptor", {}, open_for_reading_only, ::write, bad_descriptor},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.name);
    EXPECT_EXIT(write_two_lines(failure), ::testing::ExitedWithCode(101), failure.diagnostic);
  }
}

}  // namespace
}  // namespace helioloop
