// The error study's figures against the physics they claim to show: the
// simulator's own error at 10 s, explicit Euler hundreds of times worse, both
// errors of first order in the step, a drift against a bounded band.

#include "commands/energy_study.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "dynamics/orbit.hpp"
#include "reports/number_formats.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;

TEST(EnergyStudySweep, OneSecondToADayEvenOnALogScaleThroughTenSeconds) {
  const auto steps = study::sweep_steps();
  EXPECT_EQ(steps.front(), 1);
  EXPECT_EQ(steps.back(), 86400);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), 10.0), 1);
  // Every factor between neighbours within 2 % of a half decade in the log.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_NEAR(std::log10(steps[i] / steps[i - 1]), 0.5, 0.01) << steps[i - 1] << " to " << steps[i];
  }
}

TEST(EnergyStudyYear, TenSecondsIsTheSimulatorsRun) {
  const study::StepError row = study::error_after_year(10);
  EXPECT_EQ(bits(row.semi_implicit), bits(relative_energy_error(run_orbit(programs::simulator))));
  EXPECT_EQ(format_f(row.semi_implicit, 7), "0.0000067");
  EXPECT_GE(row.explicit_euler, 100 * row.semi_implicit);
}

// Least squares through (log step, log error).
double fitted_slope(const std::vector<double>& steps, const std::vector<double>& errors) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const auto n = static_cast<double>(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const double x = std::log(steps[i]), y = std::log(errors[i]);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// From 10 s up, to keep the test short; the whole sweep has the same slope.
TEST(EnergyStudyYear, BothErrorsAreOfFirstOrderInTheStep) {
  std::vector<double> steps, semi, expl;
  for (const double dt : study::sweep_steps()) {
    if (dt >= 10) {
      const study::StepError row = study::error_after_year(dt);
      steps.push_back(row.dt);
      semi.push_back(row.semi_implicit);
      expl.push_back(row.explicit_euler);
    }
  }
  ASSERT_EQ(steps.size(), 9U);
  EXPECT_EQ(steps.front(), 10);
  const double semi_slope = fitted_slope(steps, semi);
  const double expl_slope = fitted_slope(steps, expl);
  EXPECT_GT(semi_slope, 0.9);
  EXPECT_LT(semi_slope, 1.1);
  EXPECT_GT(expl_slope, 0.9);
  EXPECT_LT(expl_slope, 1.1);
}

TEST(EnergyStudyYears, ExplicitEulerDriftsWhileSemiImplicitKeepsItsFirstYearsBand) {
  const std::vector<study::YearBand> years = study::deviation_by_year(study::century_step, study::century);
  ASSERT_EQ(years.size(), static_cast<std::size_t>(study::century));

  const study::YearBand& first = years.front();
  const double band = first.semi_implicit_max - first.semi_implicit_min;
  // The first year's band is the year's error at that step, measured from the
  // start's energy instead of the largest one.
  EXPECT_NEAR(band, study::error_after_year(study::century_step).semi_implicit, 0.01 * band);
  EXPECT_LT(first.semi_implicit_min, 0);
  EXPECT_GT(first.semi_implicit_max, 0);

  for (std::size_t i = 0; i < years.size(); ++i) {
    const study::YearBand& year = years[i];
    SCOPED_TRACE(year.year);
    EXPECT_EQ(year.year, static_cast<int>(i) + 1);
    // Rounding moves the band's edges by a few parts in 1e7 over the century.
    EXPECT_GE(year.semi_implicit_min, first.semi_implicit_min - 1e-3 * band);
    EXPECT_LE(year.semi_implicit_max, first.semi_implicit_max + 1e-3 * band);
    EXPECT_GT(year.semi_implicit_max - year.semi_implicit_min, 0.99 * band);
    // Explicit Euler gains energy every year: each year starts above where
    // the one before ended.
    EXPECT_LT(year.explicit_euler_min, year.explicit_euler_max);
    if (i > 0) {
      EXPECT_GT(year.explicit_euler_min, years[i - 1].explicit_euler_max);
    }
  }
  // Its deviation after a century is tens of thousands of times the band.
  EXPECT_GT(years.back().explicit_euler_max, 10'000 * band);
}

}  // namespace
}  // namespace helioloop
