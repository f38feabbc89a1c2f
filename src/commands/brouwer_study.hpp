#pragma once

// Brouwer's law: the energy error of an ensemble of Earth–Sun runs started
// a few ulps apart, against time, for the adaptive Gauss–Radau and the
// leapfrog. Round-off that is unbiased makes the error a random walk, its
// RMS over the ensemble growing as t^½; a method's truncation error that is
// bounded shows as a slope near 0, one that drifts as a slope near 1.

#include <cstdint>
#include <string_view>
#include <vector>

#include "dynamics/gauss_radau_run.hpp"

namespace helioloop::study {

inline constexpr std::string_view brouwer_columns =
    "method,orbits,runs,rms_energy_error,mean_energy_error,slope,slope_standard_error";

// The ensemble: run k starts with the Earth's x moved k ulps outwards.
struct BrouwerSettings {
  std::int64_t orbits = 1000;  // of the two-body period
  int runs = 8;
  double leapfrog_step = 21600;                // s, a quarter day
  double tolerance = AdaptiveRun{}.tolerance;  // gauss-radau15's
};

// One row a method and a mark (1, 2, 5, 10, 20, ... orbits up to the span,
// and the span): the RMS and the mean over the runs of (E − E₀)/|E₀| at the
// first step that ends at or past the mark (no step is cut to land on it),
// and the least-squares slope of log RMS against log time through this mark
// and those of the three decades before it (from a thousandth of its time),
// with its standard error; both empty (NaN) for the first mark.
struct BrouwerRow {
  const char* method;
  std::int64_t orbits;
  int runs;
  double rms, mean;
  double slope, slope_error;
};
std::vector<BrouwerRow> brouwer_table(const BrouwerSettings& settings, unsigned jobs);

}  // namespace helioloop::study
