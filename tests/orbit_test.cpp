#include "orbit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "program_settings.hpp"
#include "raw_orbit.hpp"
#include "report.hpp"

namespace helioloop {
namespace {

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

double opaque(double value) {
  volatile double kept = value;
  return kept;
}

using programs::baseline;
using programs::energy_program;
using programs::simulator;

TEST(OrbitModel, DerivedConstantsToTheLastBit) {
  EXPECT_EQ(bits(aphelion_speed), bits(29291.245568309667));
  EXPECT_EQ(bits(perihelion_speed), bits(30287.898643325065));
  EXPECT_EQ(bits(mean_energy), bits(-2.649179163880079e33));
  EXPECT_EQ(bits(energy_factor), bits(-7.926211599371e44));
  // Computed at run time from opaque inputs, not folded by the compiler.
  EXPECT_EQ(bits(eov(opaque(G), sunmass, opaque(eah), eph)), bits(aphelion_speed));
  EXPECT_EQ(bits(eov(opaque(G), sunmass, opaque(eph), eah)), bits(perihelion_speed));
}

TEST(OrbitModel, ApsisSpeedsKeepEnergyAndAngularMomentum) {
  // Vis-viva at both ends of one ellipse: same energy, same r·v.
  EXPECT_NEAR(energy(eah, aphelion_speed) / energy(eph, perihelion_speed), 1.0, 1e-15);
  EXPECT_NEAR((eah * aphelion_speed) / (eph * perihelion_speed), 1.0, 1e-15);
  EXPECT_LT(aphelion_speed, perihelion_speed);
}

TEST(OrbitModel, RelativeEnergyError) {
  struct Case {
    double maxe, mine, percent;
  };
  const Case cases[] = {
      {-4, -5, 25},
      {-5, -4, 20},
      {2, 2, 0},
      // The difference is taken before the absolute value.
      {1, -1, 200},
  };
  for (const Case& c : cases) {
    RunResult r{};
    r.maxe = c.maxe;
    r.mine = c.mine;
    EXPECT_EQ(relative_energy_error(r), c.percent) << c.maxe << " " << c.mine;
  }
}

void expect_same_bits(const RunResult& run, const raw::Extremes& ref) {
  EXPECT_EQ(bits(run.maxr), bits(ref.maxr));
  EXPECT_EQ(bits(run.minr), bits(ref.minr));
  EXPECT_EQ(bits(run.maxv), bits(ref.maxv));
  EXPECT_EQ(bits(run.minv), bits(ref.minv));
  EXPECT_EQ(bits(run.maxe), bits(ref.maxe));
  EXPECT_EQ(bits(run.mine), bits(ref.mine));
  EXPECT_EQ(run.iterations, ref.iterations);
}

// The year of each program's settings, held to a bare-double loop of the same
// algorithm: any change in the order of a product or a sum, in which velocity
// moves the position, or in which radius and speed enter the energy shows in
// the last bits even where the printed digits stay.
TEST(OrbitRun, SimulatorMatchesTheBareLoopBitForBit) {
  expect_same_bits(run_orbit(simulator), raw::orbit<true, true>(simulator.dt, simulator.max_start));
}
TEST(OrbitRun, EnergyProgramMatchesTheBareLoopBitForBit) {
  expect_same_bits(run_orbit(energy_program), raw::orbit<false, true>(energy_program.dt, energy_program.max_start));
}
TEST(OrbitRun, BaselineMatchesTheBareLoopBitForBit) {
  expect_same_bits(run_orbit(baseline), raw::orbit<false, false>(baseline.dt, baseline.max_start));
}

class TenSecondYear : public ::testing::TestWithParam<VelocityUpdate> {};

TEST_P(TenSecondYear, GivesTheReportedFigures) {
  const RunResult r = run_orbit({10, GetParam(), true, -1e300});
  EXPECT_EQ(r.iterations, 3155760);
  EXPECT_EQ(format_e(r.maxr, 6), "1.521000e11");
  EXPECT_EQ(format_e(r.minr, 6), "1.470950e11");
  EXPECT_EQ(format_e(r.maxv, 6), "3.028790e4");
  EXPECT_EQ(format_e(r.minv, 6), "2.929125e4");
  EXPECT_EQ(format_e(r.maxe, 6), "-2.649179e33");
  EXPECT_EQ(format_e(r.mine, 6), "-2.649179e33");
  EXPECT_EQ(format_f(relative_energy_error(r), 7), "0.0000067");
}

INSTANTIATE_TEST_SUITE_P(BothVelocityForms, TenSecondYear,
                         ::testing::Values(VelocityUpdate::folded, VelocityUpdate::stepwise), [](const auto& info) {
                           return std::string{info.param == VelocityUpdate::folded ? "folded" : "stepwise"};
                         });

TEST(OrbitRun, TheTwoVelocityFormsRoundDifferently) {
  const RunResult folded = run_orbit(simulator);
  const RunResult stepwise = run_orbit(energy_program);
  // Otherwise the bit-for-bit checks above could not tell the forms apart.
  const bool differ = bits(folded.maxr) != bits(stepwise.maxr) || bits(folded.minr) != bits(stepwise.minr) ||
                      bits(folded.maxv) != bits(stepwise.maxv) || bits(folded.minv) != bits(stepwise.minv) ||
                      bits(folded.maxe) != bits(stepwise.maxe) || bits(folded.mine) != bits(stepwise.mine);
  EXPECT_TRUE(differ);
}

TEST(OrbitRun, BaselineHalvesTheStepAndTracksNoEnergy) {
  const RunResult r = run_orbit(baseline);
  EXPECT_EQ(r.iterations, 6311520);  // 6311521 steps
  EXPECT_EQ(format_e(r.maxr, 5), "1.52100e11");
  EXPECT_EQ(format_e(r.minr, 5), "1.47095e11");
  EXPECT_EQ(format_e(r.maxv, 3), "3.029e4");
  EXPECT_EQ(format_e(r.minv, 3), "2.929e4");
  EXPECT_EQ(r.maxe, 0);
  EXPECT_EQ(r.mine, 1e300);
}

// The semi-implicit step keeps the energy within 1e-7 of its value over the
// year. Moving the position with the old velocity instead (explicit Euler)
// lets it drift by orders of magnitude more.
TEST(OrbitRun, SemiImplicitStepConservesEnergy) {
  const double error = relative_energy_error(run_orbit(simulator));
  EXPECT_LT(error, 1e-5);

  double px = eah, py = 0, vx = 0, vy = aphelion_speed;
  double maxe = -1e300, mine = 1e300;
  for (int step = 0; step < 3155761; ++step) {
    const double s = std::pow(px * px + py * py, -1.5);
    const double ox = vx, oy = vy;
    vx += (px * s) * (((-G) * sunmass) * 10);
    vy += (py * s) * (((-G) * sunmass) * 10);
    px += ox * 10;
    py += oy * 10;
    const double e = energy(std::sqrt(px * px + py * py), std::sqrt(vx * vx + vy * vy));
    maxe = std::fmax(maxe, e);
    mine = std::fmin(mine, e);
  }
  RunResult explicit_euler{};
  explicit_euler.maxe = maxe;
  explicit_euler.mine = mine;
  EXPECT_GT(relative_energy_error(explicit_euler), 100 * error);
}

TEST(OrbitRun, StepLongerThanTheYearMakesExactlyOne) {
  const RunResult r = run_orbit({4e7, VelocityUpdate::folded, true, -1e300});
  EXPECT_EQ(r.iterations, 0);
  // One sample each: every tracker pair saw the same value.
  EXPECT_EQ(r.maxr, r.minr);
  EXPECT_EQ(r.maxv, r.minv);
  EXPECT_EQ(r.maxe, r.mine);
  EXPECT_GT(r.maxr, eah);  // the first step already moved, the start is never tracked
}

TEST(OrbitRun, NaNSamplesLeaveTheTrackersAlone) {
  // A step so large that k overflows: the first velocity is (-inf, NaN, 0)
  // and every radius, speed and energy after it is NaN.
  const RunResult r = run_orbit({1e300, VelocityUpdate::folded, true, -1e300});
  EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(r.maxr, -1e300);
  EXPECT_EQ(r.minr, 1e300);
  EXPECT_EQ(r.maxv, -1e300);
  EXPECT_EQ(r.minv, 1e300);
  EXPECT_EQ(r.maxe, -1e300);
  EXPECT_EQ(r.mine, 1e300);
}

TEST(OrbitRun, NaNTrackerTakesTheFirstSample) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RunResult r = run_orbit({1e6, VelocityUpdate::stepwise, true, nan});
  EXPECT_EQ(r.iterations, 31);
  EXPECT_FALSE(std::isnan(r.maxr));
  EXPECT_FALSE(std::isnan(r.maxv));
  EXPECT_FALSE(std::isnan(r.maxe));
  EXPECT_GE(r.maxr, r.minr);
  EXPECT_GE(r.maxv, r.minv);
  EXPECT_GE(r.maxe, r.mine);
}

}  // namespace
}  // namespace helioloop
