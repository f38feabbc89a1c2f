// The one operation of a run that the platform decides is pow: sqrt and
// + - * / are correctly rounded IEEE 754 everywhere, pow is only accurate to
// about an ulp and differs between libraries. Here the core library calls a
// pow moved off the platform's by one ulp at random on every call, or by a
// fixed bias, and every figure the three reports print must stay the same.
// In the exact-power build the run calls no pow at all: there the moved pow
// must leave every bit of the runs alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dynamics/orbit.hpp"
#include "dynamics/vect3d.hpp"
#include "pow_shim.hpp"
#include "reports/programs.hpp"
#include "run_bits.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using support::run_bits;

class PerturbedPow : public ::testing::TestWithParam<Program> {
 protected:
  void TearDown() override { test::pow_exact(); }

  RunResult exact_run() {
    test::pow_exact();
    const RunResult r = run_orbit(GetParam().settings);
    // One call per step: the core library does call this pow (or, with the
    // exact power, never).
    EXPECT_EQ(test::pow_calls(), exact_pow_build ? 0 : static_cast<std::uint64_t>(r.iterations) + 1);
    return r;
  }

  std::vector<std::string> figures(const RunResult& r) { return printed_texts(GetParam().report, r); }
};

TEST_P(PerturbedPow, TheReportsFiguresDoNotFollowItsLastBits) {
  const RunResult exact = exact_run();
  // A random ulp moves about two results in three, but a 1-ulp change of the
  // acceleration factor is about 1e-6 ulp of the velocity and is nearly
  // always absorbed: whether the run's bits move then is chance, and differs
  // between platforms. A fixed 1000 ulps on every step always moves them.
  struct Mode {
    const char* name;
    void (*choose)();
    bool biased;
  };
  const Mode modes[] = {
      {"random ulp, seed 1", [] { test::pow_random_ulps(1); }, false},
      {"random ulp, seed 2", [] { test::pow_random_ulps(20261221); }, false},
      {"+1000 ulps", [] { test::pow_biased_ulps(1000); }, true},
      {"-1000 ulps", [] { test::pow_biased_ulps(-1000); }, true},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    mode.choose();
    const RunResult moved = run_orbit(GetParam().settings);
    const std::uint64_t calls = test::pow_calls();
    if (exact_pow_build) {
      // No pow called, so nothing moved, and not a bit of the run.
      EXPECT_EQ(calls, 0U);
      EXPECT_EQ(run_bits(moved), run_bits(exact));
    } else {
      EXPECT_EQ(calls, static_cast<std::uint64_t>(exact.iterations) + 1);
      if (mode.biased) {
        EXPECT_EQ(test::pow_moved_calls(), calls);
        EXPECT_NE(run_bits(moved), run_bits(exact));
      } else {
        EXPECT_GT(test::pow_moved_calls(), calls / 2);
        EXPECT_LT(test::pow_moved_calls(), calls);
      }
    }
    // Whatever the run's last bits did, the report did not move.
    EXPECT_EQ(moved.iterations, exact.iterations);
    EXPECT_EQ(figures(moved), figures(exact));
  }
}

// The comparison above can fail: a pow 2·10^10 ulps off (4e-6 relative)
// moves a printed digit in every report. (The smallest constant bias that
// moves one is near -4.3·10^8 ulps, in the simulator's largest speed.)
TEST_P(PerturbedPow, AFarWorsePowMovesAPrintedDigit) {
  const RunResult exact = exact_run();
  test::pow_biased_ulps(20'000'000'000);
  const RunResult moved = run_orbit(GetParam().settings);
  if (exact_pow_build) {
    EXPECT_EQ(run_bits(moved), run_bits(exact));
  } else {
    EXPECT_NE(figures(moved), figures(exact));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, PerturbedPow, ::testing::ValuesIn(programs::table),
                         [](const auto& info) { return info.param.short_name(); });

}  // namespace

}  // namespace helioloop
