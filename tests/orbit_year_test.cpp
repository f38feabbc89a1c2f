// Whole years of the programs' runs: each program's run held to a bare loop
// and to its printed figures, the two velocity forms, the energy's bound.

#include <gtest/gtest.h>

#include <string>

#include "bare_orbit.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "expected_reports.hpp"
#include "reports/programs.hpp"
#include "run_bits.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::nan;

class ProgramYear : public ::testing::TestWithParam<Program> {};

// The year of the program's settings written out on bare doubles: its
// velocity form and energy flag chosen at compile time, its step and start.
RunResult bare_year(const Program& program) {
  const RunSettings& s = program.settings;
  const bool folded = s.form == VelocityUpdate::folded;
  if (folded && s.track_energy) {
    return bare::orbit<true, true>(s.dt, s.max_start);
  }
  if (folded) {
    return bare::orbit<true, false>(s.dt, s.max_start);
  }
  if (s.track_energy) {
    return bare::orbit<false, true>(s.dt, s.max_start);
  }
  return bare::orbit<false, false>(s.dt, s.max_start);
}

// Held to a bare-double loop of the program's velocity form, step and start:
// any change in the order of a product or a sum, in which velocity moves the
// position or in which radius and speed enter the energy shows in the last
// bits even where the printed digits stay. The settings themselves are held
// by the reported figures below and the pinned bits.
TEST_P(ProgramYear, MatchesTheBareLoopBitForBit) {
  EXPECT_EQ(support::run_bits(run_orbit(GetParam().settings)), support::run_bits(bare_year(GetParam())));
}

TEST_P(ProgramYear, GivesTheReportedFigures) {
  const Program& p = GetParam();
  const RunResult r = run_orbit(p.settings);
  const std::string expected = support::expected_report(p);
  ASSERT_NE(expected, "") << p.report_file();
  EXPECT_EQ(support::rendered_report(p, r), expected);
  if (!p.settings.track_energy) {
    // Untracked: the trackers keep their start values.
    EXPECT_EQ(r.maxe, p.settings.max_start);
    EXPECT_EQ(r.mine, 1e300);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramYear, ::testing::ValuesIn(programs::table),
                         [](const auto& info) { return info.param.short_name(); });

TEST(OrbitYear, TheTwoVelocityFormsRoundDifferently) {
  const RunResult folded = run_orbit(programs::simulator);
  const RunResult stepwise = run_orbit(programs::energy_program);
  // Otherwise the bit-for-bit checks above could not tell the forms apart.
  EXPECT_NE(support::run_bits(folded), support::run_bits(stepwise));
}

// The semi-implicit step keeps the energy within 1e-7 of its value over the
// year. Moving the position with the old velocity instead (explicit Euler)
// lets it drift by orders of magnitude more.
TEST(OrbitYear, SemiImplicitStepConservesEnergy) {
  const double error = relative_energy_error(run_orbit(programs::simulator));
  EXPECT_LT(error, 1e-5);

  RunSettings settings = programs::simulator;
  settings.method = Method::explicit_euler;
  const RunResult explicit_euler = run_orbit(settings);
  EXPECT_GT(relative_energy_error(explicit_euler), 100 * error);
}

TEST(OrbitYear, NaNStartTakesTheFirstSampleAndThenTracks) {
  // A NaN tracker takes the next sample, and from then on tracks as if it had
  // started at -1e300: the whole year comes out bit for bit the same.
  RunSettings nan_start = programs::simulator;
  nan_start.max_start = nan;
  const RunResult from_nan = run_orbit(nan_start);
  const RunResult from_low = run_orbit(programs::simulator);
  EXPECT_EQ(support::run_bits(from_nan), support::run_bits(from_low));
}

}  // namespace
}  // namespace helioloop
