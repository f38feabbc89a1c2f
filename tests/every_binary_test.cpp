// Every binary the project builds, run for real under the limits a user or
// a sandbox sets: an address space too small for its allocations, and a
// 16 KiB stack: the three programs of the program table, and the tools of
// binaries.hpp with their arguments for a short run.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "every_binary.hpp"
#include "expected_reports.hpp"
#include "launch.hpp"

namespace helioloop {
namespace {

using test::Binary;
using test::every_binary;

#ifdef HELIOLOOP_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// As the pages document it: neither success nor an output fault (101).
constexpr int out_of_memory_status = 1;

constexpr rlim_t KiB = 1024;
constexpr rlim_t MiB = 1024 * KiB;
constexpr rlim_t page = 4 * KiB;

test::Outcome run(const Binary& binary, test::Launch launch) {
  launch.args = binary.args;
  launch.core_dumps = false;
  return test::run(std::string{HELIOLOOP_BIN_DIR} + "/" + binary.name, launch);
}

// The simulator's last line is its run's time, different on every run.
using support::without_timing_line;

enum class Ending { loader, out_of_memory, success, other };

// Below what the dynamic loader needs, it fails before the program's first
// instruction with its own words and status 127.
Ending ending(const Binary& binary, const test::Outcome& o) {
  if (o.signal == 0 && o.status == 127 && o.out.empty() && o.err.rfind(std::string{binary.name} + ":", 0) != 0) {
    return Ending::loader;
  }
  if (o.signal == 0 && o.status == out_of_memory_status && o.err == std::string{binary.name} + ": out of memory\n") {
    return Ending::out_of_memory;
  }
  if (o.signal == 0 && o.status == 0 && o.err.empty()) {
    return Ending::success;
  }
  return Ending::other;
}

std::string told(const test::Outcome& o, const std::string& run) {
  return run + ": status " + std::to_string(o.status) + ", signal " + std::to_string(o.signal) + ", stderr \"" + o.err +
         "\"";
}

std::string told(const test::Outcome& o, rlim_t address_space) {
  return told(o, "under " + std::to_string(address_space / KiB) + " KiB");
}
class EveryBinary : public ::testing::TestWithParam<Binary> {};

// The loader's need is found by bisection; from there up to the first limit
// the binary runs under, each limit must end it with its own line, having
// written whole lines of its output and nothing else.
TEST_P(EveryBinary, OutOfMemoryEndsItWithItsOwnLine) {
  if (sanitized) {
    GTEST_SKIP() << "the sanitizers' runtime reserves terabytes of address space";
  }
  const Binary& binary = GetParam();
  const test::Outcome whole = run(binary, {});
  ASSERT_EQ(ending(binary, whole), Ending::success) << told(whole, "unlimited");
  const std::string expected = without_timing_line(whole.out);

  // At 2 MiB the kernel maps the binary and the loader, which then cannot
  // map the libraries (below it, exec itself fails and the kernel sends
  // SIGSEGV: the exact-power build's run, compiled for every method twice,
  // makes a binary of 0.8 MB).
  rlim_t low = 2 * MiB;
  rlim_t high = 256 * MiB;
  const auto at = [&](rlim_t limit) { return run(binary, {.address_space_limit = limit}); };
  test::Outcome o = at(low);
  ASSERT_EQ(ending(binary, o), Ending::loader) << told(o, low);
  o = at(high);
  ASSERT_EQ(ending(binary, o), Ending::success) << told(o, high);
  while (high - low > page) {
    const rlim_t middle = low + (high - low) / 2 / page * page;
    o = at(middle);
    const Ending e = ending(binary, o);
    ASSERT_NE(e, Ending::other) << told(o, middle);
    (e == Ending::loader ? low : high) = middle;
  }

  int short_of_memory = 0;
  for (rlim_t limit = high;; limit += page) {
    ASSERT_LT(limit, high + 16 * MiB) << "no limit to run under found above the loader's need";
    o = at(limit);
    const Ending e = ending(binary, o);
    if (e == Ending::success) {
      break;
    }
    ASSERT_EQ(e, Ending::out_of_memory) << told(o, limit);
    EXPECT_TRUE(o.out.empty() || o.out.back() == '\n') << told(o, limit);
    EXPECT_EQ(o.out, expected.substr(0, o.out.size())) << told(o, limit);
    ++short_of_memory;
  }
  // A band where the loader gets through and the binary's allocations do not.
  EXPECT_GT(short_of_memory, 0) << "the binary never ran short of memory: nothing was tested";
}

TEST_P(EveryBinary, RunsOnA16KiBStack) {
  if (sanitized) {
    GTEST_SKIP() << "the sanitizers' runtime needs more stack of its own";
  }
  const Binary& binary = GetParam();
  const test::Outcome whole = run(binary, {});
  ASSERT_EQ(ending(binary, whole), Ending::success) << told(whole, "unlimited");
  const test::Outcome small = run(binary, {.stack_limit = 16 * KiB});
  EXPECT_EQ(ending(binary, small), Ending::success) << told(small, "on a 16 KiB stack");
  EXPECT_EQ(without_timing_line(small.out), without_timing_line(whole.out));
}

INSTANTIATE_TEST_SUITE_P(Binaries, EveryBinary, ::testing::ValuesIn(every_binary()),
                         [](const auto& info) { return test::instance_name(info.param); });

}  // namespace
}  // namespace helioloop
