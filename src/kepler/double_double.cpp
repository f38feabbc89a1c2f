#include "kepler/double_double.hpp"

#include <cmath>
#include <cstddef>

#include "kepler/inverse_factorials.hpp"

namespace helioloop::dd {

namespace {

// For |r| <= π/4 the series through r^27 leaves out less than 2^-100.
constexpr std::size_t last_term = 27;

Dd sin_series(Dd r, Dd r2) {
  Dd p{0, 0};
  for (std::size_t k = last_term; k >= 3; k -= 2) {
    const Dd c = inverse_factorial[k];
    p = ((k / 2) % 2 == 1 ? -c : c) + r2 * p;
  }
  return r + (r * r2) * p;
}

Dd cos_series(Dd r2) {
  Dd p{0, 0};
  for (std::size_t k = last_term - 1; k >= 2; k -= 2) {
    const Dd c = inverse_factorial[k];
    p = ((k / 2) % 2 == 1 ? -c : c) + r2 * p;
  }
  return Dd{1, 0} + r2 * p;
}

}  // namespace

SinCos sin_cos(Dd x) {
  const double k = std::nearbyint(x.hi / half_pi[0]);
  const Dd r = reduce(x, k, half_pi);
  const Dd r2 = r * r;
  const Dd s = sin_series(r, r2);
  const Dd c = cos_series(r2);
  switch (static_cast<int>(k) & 3) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

Dd atan2(Dd y, Dd x) {
  if (x.hi == 0 && y.hi == 0) {
    return {0, 0};
  }
  // A start within 0.004 of the angle: t·(π/4 + 0.273·(1 − t)) for atan t
  // on [0, 1], carried to the octant.
  const double ax = std::fabs(x.hi);
  const double ay = std::fabs(y.hi);
  const double t = ax >= ay ? ay / ax : ax / ay;
  double start = t * (0.7853981633974483 + 0.273 * (1 - t));
  if (ay > ax) {
    start = 1.5707963267948966 - start;
  }
  if (x.hi < 0) {
    start = 3.141592653589793 - start;
  }
  if (y.hi < 0) {
    start = -start;
  }
  // Each step takes tan of the angle left, whose error is a third of its
  // cube: 0.004, 2e-8, 3e-24, then below the double-double's own rounding.
  Dd angle{start, 0};
  for (int step = 0; step < 3; ++step) {
    const SinCos sc = sin_cos(angle);
    angle = angle + (y * sc.c - x * sc.s) / (x * sc.c + y * sc.s);
  }
  return angle;
}

}  // namespace helioloop::dd
