#pragma once

// The exact orbit's internals, for its own sources, its tests and checks.

#include "double_double.hpp"
#include "state.hpp"

namespace helioloop::kepler {

// π rounded down to a double: the largest eccentric anomaly the solver
// returns.
inline constexpr double pi_below = 0x1.921fb54442d18p+1;

// sin and cos of E/2 for E in [0, π], each within about an ulp of itself:
// the series about 0, or about π/2 for E/2 above π/4, so that sin E = 2sc
// and 1 − cos E = 2s² keep their relative accuracy at both apsides.
struct HalfAngle {
  double s;
  double c;
};
HalfAngle half_angle(double ecc_anomaly);

// E − sin E for E in [0, π] with its relative accuracy near 0 (a series
// below 2, the difference above).
double e_minus_sin(double ecc_anomaly, HalfAngle half);

// The E in [0, π/2 + e] with (1 − e)·E + e·(E − sin E) = m, for m = hi + lo
// in [0, π/2] and e in [0, 1), given 1 − e as well. The sum is formed in
// that order so that near perihelion, where both terms are small, it keeps
// the relative accuracy of m.
double eccentric_anomaly(double m_hi, double m_lo, double e, double one_minus_e);

// The D = π − E in [0, π/2] with D + e·sin D = m, for m = hi + lo in
// [0, π/2]: the eccentric anomaly from aphelion, known to its own relative
// accuracy there, where the velocity turns on it.
double aphelion_anomaly(double m_hi, double m_lo, double e);

// sin E, cos E and 1 − cos E of the eccentric anomaly of a mean anomaly
// m = hi + lo in [0, π + 2^-50], in double-double: E is solved in double,
// from perihelion up to π/2 and from aphelion beyond, then moved by one
// Newton step taken in double-double, so that its rounding to a double does
// not reach the state.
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

}  // namespace helioloop::kepler
