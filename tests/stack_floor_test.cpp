// A stack overflow is the one death that cannot carry a message, so each
// binary keeps its frames small: on a 16 KiB stack placed at random, as the
// kernel places it by default (up to 8 KiB below its top), it dies no more
// often than /bin/true does, 100 runs each, taken in turns so that the
// machine's state is the same for both. /bin/true runs under a name as long
// as the binary's and with its arguments, as the kernel copies both onto the
// stack: what is left to differ is the binary's own frames against the
// dynamic loader's, which the smallest program needs. The loader itself goes
// some tens of bytes deeper for one binary than for another (its symbols and
// libraries), a death in a few hundred runs: allowed_by_chance covers that,
// where frames of the binary's own that pass the loader's cost one in ten.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "every_binary.hpp"
#include "launch.hpp"

namespace helioloop {
namespace {

constexpr int runs = 100;
constexpr int allowed_by_chance = 3;
constexpr rlim_t stack = 16 * 1024;

class StackFloor : public ::testing::TestWithParam<test::Binary> {};

TEST_P(StackFloor, DiesOnA16KiBStackNoMoreOftenThanTrue) {
#ifdef HELIOLOOP_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs more stack of its own";
#endif
  const test::Binary& binary = GetParam();
  const std::string path = std::string{HELIOLOOP_BIN_DIR} + "/" + binary.name;
  char directory[] = "/tmp/helioloop-true-XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  std::string true_path = directory;
  true_path += "/";
  true_path.append(path.size() > true_path.size() ? path.size() - true_path.size() : 1, 't');
  ASSERT_EQ(::symlink("/bin/true", true_path.c_str()), 0);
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
  ::unlink(true_path.c_str());
  ::rmdir(directory);
  EXPECT_LE(deaths, true_deaths + allowed_by_chance) << binary.name << " died " << deaths << " times in " << runs
                                                     << ", /bin/true " << true_deaths << "; the last: " << last;
}

INSTANTIATE_TEST_SUITE_P(Binaries, StackFloor, ::testing::ValuesIn(test::every_binary()),
                         [](const auto& info) { return test::instance_name(info.param); });

}  // namespace
}  // namespace helioloop
