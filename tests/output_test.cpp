#include "process/output.hpp"

#include "process/failure.hpp"
#include "process/run_main.hpp"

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
  // The default takes the whole buffer, so calls past the end of the script succeed in full.
  std::size_t limit = SIZE_MAX;
  // A nonzero error wins over the limit: {0, EINTR} returns -1, while {0, 0} returns 0, a write
  // that takes nothing.
  int error = 0;
};

// The function is handed to Output by name with no object to carry state, so the script and the
// records are static.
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
  // The line feed after "orbit" releases the two held pieces with it in one buffer; "Simulator"
  // stays behind and leads the next one.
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
  // "Sim" goes first, then "u", then "latio"; with the script used up, the fourth call takes the
  // rest of the line.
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
  // Two interruptions, "inte" taken, a third interruption, then "rrupted\n": five calls, with no
  // byte lost or sent twice.
  EXPECT_EQ(FakeWrite::handed.size(), 5u);
}

// Rows of 37 bytes, as many as fill several writes.
std::vector<std::string> rows(int count) {
  std::vector<std::string> all;
  for (int i = 0; i < count; ++i) {
    char row[64];
    // The zero-padded index gives each row the same length, so whole rows can be checked by a
    // remainder.
    std::snprintf(row, sizeof row, "%012d,0.99537037037037035,1.5e11\n", i);
    all.emplace_back(row);
  }
  return all;
}

TEST_F(OutputTest, RowsGoInWholeRowsOfAtMostAPipesAtomicWrite) {
  const std::vector<std::string> table = rows(1000);
  std::string all;
  {
    Output out{"test", 1, FakeWrite::write, "stdout", Output::Mode::rows};
    for (const std::string& row : table) {
      out.write(row);
      all += row;
    }
    // Checked while the writer is still alive, before its destructor sends the remainder and hides
    // how much was held.
    EXPECT_GE(FakeWrite::taken.size() + Output::atomic_bytes, all.size()) << "no more held than one write";
  }
  EXPECT_EQ(FakeWrite::taken, all);
  ASSERT_GT(FakeWrite::handed.size(), all.size() / Output::atomic_bytes);
  for (const std::string& write : FakeWrite::handed) {
    EXPECT_LE(write.size(), Output::atomic_bytes);
    // The last write carries whatever was left and may be short. It is recognised by its address,
    // so the loop variable has to stay a reference.
    if (&write != &FakeWrite::handed.back()) {
      EXPECT_GT(write.size(), Output::atomic_bytes - table[0].size()) << "as many rows as fit";
    }
    EXPECT_EQ(write.back(), '\n');
    EXPECT_EQ(write.size() % table[0].size(), 0U);
  }
}

TEST_F(OutputTest, ARowLongerThanAnAtomicWriteGoesAlone) {
  const std::string longer(Output::atomic_bytes + 10, 'x');
  Output out{"test", 1, FakeWrite::write, "stdout", Output::Mode::rows};
  out.write("a\n");
  out.write(longer);
  EXPECT_EQ(FakeWrite::handed, (std::vector<std::string>{"a\n"})) << "the long row is not ended";
  // The line feed ends the long row, which goes out whole in a single buffer above the limit;
  // "b\n" is held until the flush.
  out.write("\nb\n");
  EXPECT_EQ(FakeWrite::handed, (std::vector<std::string>{"a\n", longer + "\n"}));
  out.flush();
  EXPECT_EQ(FakeWrite::handed.back(), "b\n");
}

// A full non-blocking descriptor: the rows wait for room, the programs'
// lines fail (below).
TEST_F(OutputTest, RowsWaitWhereANonBlockingDescriptorIsFull) {
  FakeWrite::plans = {{0, EAGAIN}, {0, EAGAIN}, {3, 0}, {0, EAGAIN}};
  Output out{"test", 1, FakeWrite::write, "stdout", Output::Mode::rows};
  out.line("waited");
  // One short row does not fill a write, so without the flush nothing would have been sent yet.
  out.flush();
  EXPECT_EQ(FakeWrite::taken, "waited\n");
}

int stdout_fd() { return 1; }
int open_for_reading_only() { return ::open("/dev/null", O_RDONLY); }

// One way for a write to fail. The descriptor comes from a function, so it is opened only when its
// case runs.
struct Failing {
  const char* name;
  std::deque<Plan> plans;  // for the fake write
  int (*open_fd)();
  Output::WriteFn write_fn;
  const char* line;  // the Failure's
};

// A failed write throws, with status 101 and the diagnostic, and the writer
// writes nothing more, not even as it is destroyed.
TEST_F(OutputTest, AFailedWriteThrowsStatus101AndWritesNothingMore) {
  const char* bad_descriptor = "helioloop: failed printing to stdout: Bad file descriptor (os error 9)";
  const Failing failures[] = {
      {"EIO on the second line",
       {{SIZE_MAX, 0}, {0, EIO}},
       stdout_fd,
       FakeWrite::write,
       "helioloop: failed printing to stdout: Input/output error (os error 5)"},
      {"a write that takes nothing",
       {{0, 0}},
       stdout_fd,
       FakeWrite::write,
       "helioloop: failed printing to stdout: failed to write whole buffer"},
      {"EAGAIN on a full non-blocking descriptor",
       {{SIZE_MAX, 0}, {0, EAGAIN}},
       stdout_fd,
       FakeWrite::write,
       "helioloop: failed printing to stdout: Resource temporarily unavailable (os error 11)"},
      // The same with a real write(2) into a file opened for reading only.
      {"a real write into a read-only descriptor", {}, open_for_reading_only, ::write, bad_descriptor},
  };
  for (const Failing& failure : failures) {
    SCOPED_TRACE(failure.name);
    // The framework runs SetUp once per test, not per case, so the records of the previous case
    // are cleared by hand.
    SetUp();
    FakeWrite::plans = failure.plans;
    std::string line;
    int status = 0;
    std::size_t handed = 0;
    {
      Output out{"helioloop", failure.open_fd(), failure.write_fn};
      try {
        out.line("written");
        out.line("fails");
      } catch (const Failure& f) {
        line = f.what();
        status = f.status();
      }
      // Counted before the two further calls and the destructor, so that a write from any of them
      // shows below. With the real write(2) both counts are 0, and only the status and the line
      // tell.
      handed = FakeWrite::handed.size();
      out.line("not written");
      out.write("held, then dropped");
    }
    EXPECT_EQ(status, 101);
    EXPECT_EQ(line, failure.line);
    EXPECT_EQ(FakeWrite::handed.size(), handed) << "written after the failure";
  }
}

// The process layer alone ends the process: a Failure's line on stderr and
// its status; --help's Answer on stdout and 0.
[[noreturn]] void run_main_with(int (*body)()) { std::_Exit(run_main("test", body)); }

TEST(RunMainDeathTest, EndsWithTheFailuresStatusAndLineOrTheBodysStatus) {
  // The body only throws, so its return type is spelled out; deduced, it would be void and not fit
  // the int function pointer.
  EXPECT_EXIT(run_main_with([]() -> int {
                throw Failure{3, "helioloop-orbit: step 4 leaves r at inf"};
              }),
              ::testing::ExitedWithCode(3), "^helioloop-orbit: step 4 leaves r at inf\n$");
  EXPECT_EXIT(run_main_with([] {
                Output out{"test", open_for_reading_only()};
                // The failure leaves the body here, so the status is 101 and not the 0 returned
                // below.
                out.line("lost");
                return 0;
              }),
              ::testing::ExitedWithCode(101),
              "^test: failed printing to stdout: Bad file descriptor \\(os error 9\\)\n$");
  EXPECT_EXIT(run_main_with([] { return 7; }), ::testing::ExitedWithCode(7), "^$");
  // The pattern is matched against stderr alone: it shows that the Answer's text does not go
  // there, not that it reaches stdout.
  EXPECT_EXIT(run_main_with([]() -> int { throw Answer{"Usage: test\n"}; }), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace helioloop
