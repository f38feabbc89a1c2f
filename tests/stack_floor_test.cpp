// A stack overflow is the one death that cannot carry a message, so each
// binary keeps its frames small: on a 16 KiB stack placed at random, as the
// kernel places it by default (up to 8 KiB below its top), it dies no more
// often than /bin/true does, 100 runs each, taken in turns so that the
// machine's state is the same for both. /bin/true runs under a name as long
// as the binary's and with its arguments, as the kernel copies both onto the
// stack: what is left to differ is the binary's own frames against the
// dynamic loader's, which the smallest program needs. The loader itself goes
// some tens of bytes deeper for one binary than for another (its symbols and
// libraries), a death in a hundred runs or so: allowed_by_chance covers that,
// where frames of the binary's own that pass the loader's by a kilobyte cost
// one in eight. The second test measures the same to the byte.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "every_binary.hpp"
#include "launch.hpp"

namespace helioloop {
namespace {

constexpr int runs = 100;
constexpr int allowed_by_chance = 5;
constexpr rlim_t stack = rlim_t{16} * 1024;

// /bin/true under a name of path's length, in a folder of its own; empty
// where it cannot be made.
std::string true_named_as_long_as(const std::string& path) {
  char directory[] = "/tmp/helioloop-true-XXXXXX";
  if (::mkdtemp(directory) == nullptr) {
    return {};
  }
  std::string named = std::string{directory} + "/";
  named.append(path.size() > named.size() ? path.size() - named.size() : 1, 't');
  return ::symlink("/bin/true", named.c_str()) == 0 ? named : std::string{};
}

void remove_true(const std::string& named) {
  ::unlink(named.c_str());
  ::rmdir(named.substr(0, named.rfind('/')).c_str());
}

// The binary under test, and /bin/true under a name as long.
class StackFloor : public ::testing::TestWithParam<test::Binary> {
 protected:
  void SetUp() override {
#ifdef HELIOLOOP_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs more stack of its own";
#endif
#ifdef HELIOLOOP_EMULATED
    GTEST_SKIP() << "an emulator's stack is its own, not the target's";
#endif
    true_path = true_named_as_long_as(path);
    ASSERT_FALSE(true_path.empty());
  }
  void TearDown() override {
    if (!true_path.empty()) {
      remove_true(true_path);
    }
  }
  const test::Binary& binary = GetParam();
  const std::string path = std::string{HELIOLOOP_BIN_DIR} + "/" + binary.name;
  std::string true_path;
};

TEST_P(StackFloor, DiesOnA16KiBStackNoMoreOftenThanTrue) {
  test::Launch launch{.args = binary.args, .stack_limit = stack, .stack_randomised = true, .core_dumps = false};
  int true_deaths = 0;
  int deaths = 0;
  std::string last;
  for (int run = 0; run < runs; ++run) {
    true_deaths += test::run(true_path, launch).signal != 0 ? 1 : 0;
    const test::Outcome o = test::run(path, launch);
    if (o.signal != 0) {
      ++deaths;
      last = "signal " + std::to_string(o.signal) + " after " + std::to_string(o.out.size()) + " bytes";
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
    }
  }
  EXPECT_LE(deaths, true_deaths + allowed_by_chance) << binary.name << " died " << deaths << " times in " << runs
                                                     << ", /bin/true " << true_deaths << "; the last: " << last;
}

// The same without the chance: with the stack unrandomised, the most bytes
// of environment under which each still runs on 16 KiB, found by bisection,
// is the room its frames leave; the binary's against /bin/true's, by the
// byte. That the loader goes deeper for one binary than another (32 to 96
// bytes here) is the allowance.
constexpr std::size_t loader_allowance = 128;

std::size_t room(const std::string& path, const std::vector<std::string>& args) {
  const auto runs_with = [&](std::size_t padding) {
    const test::Outcome o = test::run(path, {.args = args,
                                             .stack_limit = stack,
                                             .core_dumps = false,
                                             .environment = {"HELIOLOOP_PADDING=" + std::string(padding, 'p')}});
    return o.signal == 0;
  };
  std::size_t low = 0;
  std::size_t high = stack;
  if (!runs_with(low)) {
    return 0;
  }
  while (high - low > 16) {
    const std::size_t middle = (low + high) / 2;
    (runs_with(middle) ? low : high) = middle;
  }
  return low;
}

TEST_P(StackFloor, LeavesAsMuchRoomAsTrueByTheByte) {
  const std::size_t true_room = room(true_path, binary.args);
  const std::size_t binary_room = room(path, binary.args);
  EXPECT_GE(binary_room + loader_allowance, true_room)
      << binary.name << " leaves " << binary_room << " bytes of a 16 KiB stack, /bin/true " << true_room;
}

INSTANTIATE_TEST_SUITE_P(Binaries, StackFloor, ::testing::ValuesIn(test::every_binary()),
                         [](const auto& info) { return test::instance_name(info.param); });

}  // namespace
}  // namespace helioloop
