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
  std::int64_t fallbacks = 0;  // the hint too far for the orbit's path
};
Tally tally;

// The exact power, counting the calls whose hint it cannot refine.
template <Power products>
struct CountedPower {
  PowerHint hint{};
  double operator()(const Vect3d& pos) {
    const double x = pos.sumsq();
    ++tally.calls;
    if (!three_halves::refine<products>(x, 2 * hint.last - hint.before).usable) {
      ++tally.fallbacks;
    }
    return inverse_three_halves<products>(x, hint);
  }
};

class MethodYear : public ::testing::TestWithParam<MethodName> {};

// Each force evaluation keeps a hint of its own, which falls back only while
// it has no two earlier roots to extrapolate from: twice a run.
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
  EXPECT_LE(tally.fallbacks, 2 * forces);
  EXPECT_EQ(support::run_bits(counted), support::run_bits(run_orbit<native_power>(settings, NoObserver{})));
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodYear, ::testing::ValuesIn(method_names),
                         [](const auto& info) { return instance_name(info.param.name); });

}  // namespace
}  // namespace helioloop
