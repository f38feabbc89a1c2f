#pragma once

// Small helpers the unit tests share.

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>

#include "reported_programs.hpp"

namespace helioloop::test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

inline std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// A value the compiler cannot see through: keeps it from folding a library
// call on a constant with its own rounding.
inline double opaque(double value) {
  volatile double kept = value;
  return kept;
}

}  // namespace helioloop::test

namespace helioloop::support {

// Parameterised tests show the program's name, not its bytes.
inline void PrintTo(const ReportedProgram& program, std::ostream* os) { *os << program.name; }

}  // namespace helioloop::support
