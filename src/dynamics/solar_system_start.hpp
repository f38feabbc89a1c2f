#pragma once

// The Sun, the eight planets, Pluto, the Earth and the Moon at J2000: JPL's
// DE405 (Standish 1998), each body's GM (m³/s²) and barycentric ICRF state
// (m, m/s), the Earth and the Moon split from their barycentre by EMRAT.
// The text of src/dynamics/data/solar_system_j2000.csv, the bodies CSV that
// tools/de405_solar_system.py writes from Debian's casacore-data-jpl-de405,
// compiled in.

#include <string_view>

namespace helioloop {

// TDB Julian date of the states: 2000-01-01 12:00 TDB.
inline constexpr double j2000_jd_tdb = 2451545.0;

std::string_view solar_system_j2000_csv();

}  // namespace helioloop
