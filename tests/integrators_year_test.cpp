// Each method's year with the exact power: its hints serve every force
// evaluation, and the run is the build's run to the bit.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dynamics/methods.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "power/inverse_three_halves.hpp"
#include "reports/programs.hpp"
#include "run_bits.hpp"

namespace helioloop {
namespace {

struct Tally {
  std::int64_t calls = 0;
  std::int64_t fallbacks = 0;  // calls the linear form did not take
  std::int64_t general = 0;    // calls that took the general path
};
Tally tally;

// The paths the hinted power itself reports taking.
struct Counting {
  static void took(three_halves::Path path) {
    ++tally.calls;
    tally.fallbacks += path == three_halves::Path::linear ? 0 : 1;
    tally.general += path == three_halves::Path::general ? 1 : 0;
  }
};

// The exact power, counting each call's path.
template <Power products>
struct CountedPower {
  PowerHint hint{};
  double operator()(const Vect3d& pos) { return three_halves::hinted<products, Counting>(pos.sumsq(), hint); }
};

class MethodYear : public ::testing::TestWithParam<MethodName> {};

// Each force evaluation keeps a hint of its own, whose linear form takes
// every call but the first three, while the hint's three roots are not yet
// all known: those take the polynomial's seed, none the general path.
TEST_P(MethodYear, ItsHintsServeEveryForceEvaluation) {
  RunSettings settings = programs::simulator;
  settings.method = GetParam().method;
  tally = {};
  const RunResult counted = detail::run_with<CountedPower<native_power>>(settings, NoObserver{});
  const std::int64_t steps = std::int64_t{counted.iterations} + 1;
  const int forces = GetParam().forces;
  EXPECT_EQ(tally.calls, forces * steps + (GetParam().first_same_as_last ? 1 : 0));
  RecordProperty("fallbacks", std::to_string(tally.fallbacks));
  RecordProperty("calls", std::to_string(tally.calls));
  EXPECT_LE(tally.fallbacks, 3 * forces);
  EXPECT_EQ(tally.general, 0);
  EXPECT_EQ(support::run_bits(counted), support::run_bits(run_orbit<native_power>(settings, NoObserver{})));
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodYear, ::testing::ValuesIn(method_names),
                         [](const auto& info) { return instance_name(info.param.name); });

}  // namespace
}  // namespace helioloop
