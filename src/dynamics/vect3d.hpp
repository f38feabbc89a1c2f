#pragma once

#include <cmath>

#include "power/inverse_three_halves.hpp"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace helioloop {

// A position (m) or a velocity (m/s) in Cartesian space. Made from its three
// components only; every operation works component by component, x, y, z.
struct Vect3d {
  double x;
  double y;
  double z;

  constexpr Vect3d(double x, double y, double z) : x{x}, y{y}, z{z} {}

  // (x·x + y·y) + z·z, strictly left to right.
  [[nodiscard]] constexpr double sumsq() const { return x * x + y * y + z * z; }

  [[nodiscard]] double mag() const { return root(sumsq()); }

  // The scalar 1/|v|³ of the law of gravitation, not a vector. Taken as
  // sumsq^-1.5: 1/(mag·mag·mag) or 1/(sumsq·√sumsq) round differently.
  template <Power power = build_power>
  [[nodiscard]] double acceleration() const {
    return inverse_three_halves<power>(sumsq());
  }

  // The same factor, the exact power taking its seed from the hint a run
  // carries from step to step (the platform's pow ignores it).
  template <Power power = build_power>
  [[nodiscard]] HELIOLOOP_POWER_INLINE double acceleration(PowerHint& hint) const {
    return inverse_three_halves<power>(sumsq(), hint);
  }

  constexpr Vect3d& operator+=(Vect3d v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }

  constexpr Vect3d& operator-=(Vect3d v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }

  [[nodiscard]] constexpr Vect3d operator*(double s) const { return {x * s, y * s, z * s}; }

  [[nodiscard]] constexpr Vect3d operator+(Vect3d v) const { return {x + v.x, y + v.y, z + v.z}; }

  // This vector less v: the vector from v to this one.
  [[nodiscard]] constexpr Vect3d operator-(Vect3d v) const { return {x - v.x, y - v.y, z - v.z}; }

  // (x·v.x + y·v.y) + z·v.z, strictly left to right.
  [[nodiscard]] constexpr double dot(Vect3d v) const { return x * v.x + y * v.y + z * v.z; }

  // This vector × v, each component a difference of two products.
  [[nodiscard]] constexpr Vect3d cross(Vect3d v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }

  // Every component a finite number.
  [[nodiscard]] bool finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  // Every component zero, of either sign.
  [[nodiscard]] constexpr bool zero() const { return x == 0 && y == 0 && z == 0; }

 private:
  // √ of a sum of squares, which is never negative: std::sqrt's bits without
  // its branch to the library for a negative argument (to set errno), a call
  // that on a loop's path has the compiler save the loop's floating-point
  // registers around it (x86-64 keeps none across calls).
  static double root(double sum_of_squares) {
#if defined(__x86_64__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(sum_of_squares), _mm_set_sd(sum_of_squares)));
#else
    return std::sqrt(sum_of_squares);
#endif
  }
};

}  // namespace helioloop
