#pragma once

// The run each program makes. The drivers run exactly these; the tests, the
// benchmark and the tools take them from here too, so what they check is
// what the programs do.

#include "orbit.hpp"

namespace helioloop::programs {

inline constexpr RunSettings simulator{
    .dt = 10, .form = VelocityUpdate::folded, .track_energy = true, .max_start = -1e300};
inline constexpr RunSettings energy_program{
    .dt = 10, .form = VelocityUpdate::stepwise, .track_energy = true, .max_start = -1e300};
inline constexpr RunSettings baseline{.dt = 5, .form = VelocityUpdate::stepwise, .track_energy = false, .max_start = 0};

}  // namespace helioloop::programs
