#pragma once

#include "dynamics/state.hpp"

namespace helioloop {

// The osculating elements of a state around a central body of
// gravitational parameter GM (m³/s²): the two-body orbit the state would
// follow from now on.
struct Elements {
  double a;       // m, semi-major axis: negative for an unbound state, +inf for a parabolic one
  double e;       // eccentricity
  double argp;    // rad in [0, 2π], argument of perihelion (see elements_of)
  double period;  // s: +inf for an unbound state
};

// Each element is computed in double-double from |r|, v·v, r·v, h = r × v
// and the eccentricity vector ecc = ((v·v/GM − 1/|r|)·r − (r·v/GM)·v), and
// rounded once: a = 1/(2/|r| − v·v/GM), e = |ecc|, period = 2π/√(GM/a³),
// each within half an ulp of its exact value over 10^5 random elliptic
// states (the exact orbit's MPFR check).
// argp is the angle from the ascending node N = z × h to ecc, turning with
// the motion; for an orbit in the x–y plane (no node) it is measured from
// +x, so the default start's is π. With e = 0 it is 0.
//
// Any finite state off the origin has elements (a state with zero velocity
// has e = 1 and a = |r|/2); a state at the origin, or with a non-finite
// component or GM, gives NaN for all four.
Elements elements_of(double gm, const State& s);

}  // namespace helioloop
