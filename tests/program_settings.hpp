#pragma once

// The run settings each program fixes in its own driver, as the tests, the
// benchmark and the cross-build bit comparison use them.

#include "orbit.hpp"

namespace helioloop::programs {

inline constexpr RunSettings simulator{10, VelocityUpdate::folded, true, -1e300};
inline constexpr RunSettings energy_program{10, VelocityUpdate::stepwise, true, -1e300};
inline constexpr RunSettings baseline{5, VelocityUpdate::stepwise, false, 0};

}  // namespace helioloop::programs
