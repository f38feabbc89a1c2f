// Brouwer's law for gauss-radau15: the ensemble of Earth-Sun runs started a
// few ulps apart has an energy error that walks, its mean no more than its
// spread allows and its RMS growing as t^0.5. A bias shows as a mean that
// grows with the time, the RMS's slope going over to 1.

#include "commands/brouwer_study.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "commands/parallel_runs.hpp"

namespace helioloop {
namespace {

struct Ensemble {
  double slope;
  double mean_in_errors;  // the mean over its standard error
};

Ensemble last_mark(const study::BrouwerSettings& settings) {
  const std::vector<study::BrouwerRow> rows = study::brouwer_table(settings, tools::available_cpus());
  const study::BrouwerRow* last = nullptr;
  for (const study::BrouwerRow& row : rows) {
    if (std::string_view{row.method} == "gauss-radau15") {
      last = &row;
    }
  }
  EXPECT_NE(last, nullptr);
  EXPECT_EQ(last->orbits, settings.orbits);
  const double n = settings.runs;
  const double spread = std::sqrt((last->rms * last->rms - last->mean * last->mean) * n / (n - 1));
  return {last->slope, last->mean / (spread / std::sqrt(n))};
}

// 10^4 orbits of 24 runs, some 130 s of processor time. The fit's products
// rounded as plain products of its tables' doubles drift by some -6.6e-19
// of the energy an orbit, which puts the mean 2.76 standard errors out; the
// walk puts it 1.27 out (slope 0.456). The runs are the same bits on every
// target, so the figures are too.
TEST(BrouwersLaw, TheEnsembleDoesNotDrift) {
  const Ensemble e = last_mark({.orbits = 10000, .runs = 24});
  EXPECT_LT(std::fabs(e.mean_in_errors), 2) << e.mean_in_errors;
  EXPECT_NEAR(e.slope, 0.5, 0.15);
}

// 10^6 orbits of 8 runs, some 15 minutes on four processors: run by
// `ctest -L brouwer`, which no preset runs.
TEST(BrouwersLaw, DISABLED_HoldsOverAMillionOrbits) {
  const Ensemble e = last_mark({.orbits = 1000000, .runs = 8});
  EXPECT_NEAR(e.slope, 0.5, 0.05);
  EXPECT_LT(std::fabs(e.mean_in_errors), 3);
}

}  // namespace
}  // namespace helioloop
