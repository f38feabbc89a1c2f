#pragma once

#include <cmath>

#include "inverse_three_halves.hpp"

namespace helioloop {

// Which x^-1.5 a run takes: the platform's pow, or our own correctly
// rounded one with its error terms from fused multiply-adds or from
// Dekker's products (the same bits either way). The exact-power build takes
// its own; the default build the platform's.
enum class Power { platform, exact_fma, exact_dekker };

#if defined(HELIOLOOP_EXACT_POW)
inline constexpr bool exact_pow_build = true;
#else
inline constexpr bool exact_pow_build = false;
#endif

inline constexpr Power build_power = !exact_pow_build                                      ? Power::platform
                                     : three_halves::native == three_halves::Products::fma ? Power::exact_fma
                                                                                           : Power::exact_dekker;

template <Power power = build_power>
inline double power_m1p5(double x) {
  if constexpr (power == Power::platform) {
    return std::pow(x, -1.5);
  } else if constexpr (power == Power::exact_fma) {
    return three_halves::power<three_halves::Products::fma>(x);
  } else {
    return three_halves::power<three_halves::Products::dekker>(x);
  }
}

// A position (m) or a velocity (m/s) in Cartesian space. Made from its three
// components only; every operation works component by component, x, y, z.
struct Vect3d {
  double x;
  double y;
  double z;

  constexpr Vect3d(double x, double y, double z) : x{x}, y{y}, z{z} {}

  // (x·x + y·y) + z·z, strictly left to right.
  [[nodiscard]] constexpr double sumsq() const { return x * x + y * y + z * z; }

  [[nodiscard]] double mag() const { return std::sqrt(sumsq()); }

  // The scalar 1/|v|³ of the law of gravitation, not a vector. Taken as
  // sumsq^-1.5: 1/(mag·mag·mag) or 1/(sumsq·√sumsq) round differently.
  template <Power power = build_power>
  [[nodiscard]] double acceleration() const {
    return power_m1p5<power>(sumsq());
  }

  constexpr Vect3d& operator+=(Vect3d v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }

  [[nodiscard]] constexpr Vect3d operator*(double s) const { return {x * s, y * s, z * s}; }
};

}  // namespace helioloop
