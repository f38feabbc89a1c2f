#pragma once

// The exact orbit's internals, for its own sources, its tests and checks.

#include <array>

#include "dynamics/state.hpp"
#include "kepler/double_double.hpp"

namespace helioloop::kepler {

// π rounded down to a double: the largest eccentric anomaly the solver
// returns.
inline constexpr double pi_below = 0x1.921fb54442d18p+1;

// sin and cos of E/2 for E in [0, π], by their series: within 2^-52
// absolute, for the solver in double.
struct HalfAngle {
  double s;
  double c;
};
HalfAngle half_angle(double ecc_anomaly);

// The E in [0, π] with E − e·sin E = m, for m in [0, π] and e in [0, 1),
// as near as the sum in double tells.
double eccentric_anomaly(double m, double e);

// sin E, cos E and 1 − cos E of the eccentric anomaly of a mean anomaly
// m = hi + lo in [0, π + 2^-50], in double-double: E is solved in double,
// then moved by one Newton step taken in double-double, so that neither
// the double's rounding of E nor its solver's error reaches the state.
struct Anomaly {
  dd::Dd sine;
  dd::Dd cosine;
  dd::Dd versine;
};
Anomaly anomaly(dd::Dd m, dd::Dd e, dd::Dd one_minus_e);

// What the exact orbit and the elements take from a state, in double-double:
// |r|, v·v, r·v, 1/a = 2/|r| − v·v/GM, h = r × v, h·h, and the
// eccentricity vector ((v·v/GM − 1/|r|)·r − (r·v/GM)·v) with its length.
struct Invariants {
  dd::Dd r;
  dd::Dd vv;
  dd::Dd rv;
  dd::Dd inverse_a;
  dd::Dd h[3];
  dd::Dd hh;
  dd::Dd ecc[3];
  dd::Dd e;
};
Invariants invariants(double gm, const State& start);

// a × b in double-double, each component a difference of two products.
inline std::array<dd::Dd, 3> cross(const std::array<dd::Dd, 3>& a, const std::array<dd::Dd, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The mean motion n = √(GM/a³) (rad/s) of a bound orbit's invariants, and
// the period 2π/n (s) it gives.
inline dd::Dd mean_motion(const Invariants& in, dd::Dd mu) {
  return dd::sqrt(((in.inverse_a * in.inverse_a) * in.inverse_a) * mu);
}
inline double period(dd::Dd n) { return (dd::Dd{dd::two_pi[0], dd::two_pi[1]} / n).hi; }

}  // namespace helioloop::kepler
