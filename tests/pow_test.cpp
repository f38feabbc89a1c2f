// The one operation of a run that the platform decides is pow: sqrt and
// + - * / are correctly rounded IEEE 754 everywhere, pow is only accurate to
// about an ulp and differs between libraries. Here the core library calls a
// pow moved off the platform's by one ulp at random on every call, or by a
// fixed bias, and every figure the three reports print must stay the same.
// In the exact-power build the run calls no pow at all: there the moved pow
// must leave every bit of the runs alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbit.hpp"
#include "pow_shim.hpp"
#include "reported_programs.hpp"
#include "run_bits.hpp"
#include "test_support.hpp"
#include "vect3d.hpp"

namespace helioloop {
namespace {

using support::ReportedProgram;
using support::run_bits;

class PerturbedPow : public ::testing::TestWithParam<ReportedProgram> {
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

  std::vector<std::string> figures(const RunResult& r) { return support::printed_texts(GetParam().report, r); }
};

TEST_P(PerturbedPow, TheReportsFiguresDoNotFollowItsLastBits) {
  const RunResult exact = exact_run();
  struct Mode {
    const char* name;
    void (*choose)();
  };
  const Mode modes[] = {
      {"random ulp, seed 1", [] { test::pow_random_ulps(1); }},
      {"random ulp, seed 2", [] { test::pow_random_ulps(20261221); }},
      {"+1000 ulps", [] { test::pow_biased_ulps(1000); }},
      {"-1000 ulps", [] { test::pow_biased_ulps(-1000); }},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    mode.choose();
    const RunResult moved = run_orbit(GetParam().settings);
    // The run did change in its last bits (not with the exact power), and
    // the report did not.
    if (exact_pow_build) {
      EXPECT_EQ(run_bits(moved), run_bits(exact));
    } else {
      EXPECT_NE(run_bits(moved), run_bits(exact));
    }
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

INSTANTIATE_TEST_SUITE_P(Programs, PerturbedPow, ::testing::ValuesIn(support::reported_programs),
                         [](const auto& info) { return std::string{info.param.short_name}; });

}  // namespace

}  // namespace helioloop
