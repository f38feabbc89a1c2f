#pragma once

// helioloop-orbit's columns, each name written here once: the header, the
// help's lists and the name of a figure gone non-finite are all read off
// these tables, and a row's values are filled group by group in arrays of
// the groups' sizes.

#include <array>
#include <string>
#include <string_view>

namespace helioloop::tools::orbit_columns {

// A row: the sample, the deviation where asked, the state, the exact
// orbit's error and the elements where asked.
inline constexpr std::array<std::string_view, 4> sample = {"time_days", "radius_m", "speed_m_s", "energy_J"};
inline constexpr std::array<std::string_view, 2> deviation = {"energy_deviation_relative", "energy_deviation_percent"};
inline constexpr std::array<std::string_view, 6> state = {"x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s"};
inline constexpr std::array<std::string_view, 4> exact = {"position_error_m", "radius_error_m", "phase_error_rad",
                                                          "normal_error_m"};
inline constexpr std::array<std::string_view, 3> elements = {"a_m", "e", "argp_rad"};

// The summary: the run's result, the largest error and the secular figures
// where asked, and last (so that the columns before keep their places) the
// count of force evaluations.
inline constexpr std::array<std::string_view, 8> result = {"iterations", "maxr_m", "minr_m", "maxv_m_s",
                                                           "minv_m_s",   "maxe_J", "mine_J", "energy_error_percent"};
inline constexpr std::array<std::string_view, 1> evaluations = {"force_evaluations"};
inline constexpr std::array<std::string_view, 1> largest_error = {"largest_position_error_m"};
inline constexpr std::array<std::string_view, 3> secular = {"period_s", "semi_major_axis_drift_m",
                                                            "perihelion_precession_rad_per_orbit"};

// Names between commas: a header's part, or a list in the help.
template <std::size_t n>
std::string joined(const std::array<std::string_view, n>& names) {
  std::string all;
  for (const std::string_view name : names) {
    all += all.empty() ? "" : ",";
    all += name;
  }
  return all;
}

}  // namespace helioloop::tools::orbit_columns
