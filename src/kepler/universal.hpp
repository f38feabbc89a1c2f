#pragma once

#include "dynamics/state.hpp"

namespace helioloop {

// The two-body drift: the state of a body about a fixed centre of
// gravitational parameter gm (m³/s²) a time h (s) after `start`, by the
// universal variable (Danby, Fundamentals of Celestial Mechanics, 2nd ed.,
// 1988, §6.9; Battin, An Introduction to the Mathematics and Methods of
// Astrodynamics, 1987, §4.5): elliptic, parabolic and hyperbolic orbits
// alike, h of either sign. Kepler's equation in the universal variable s,
//   h = r0·G1(s) + η0·G2(s) + gm·G3(s),   G_k(s) = s^k·c_k(β·s²),
// with η0 = r0·v0 and β = 2·gm/r0 − v0², is solved by Newton's method kept
// inside a bracket by bisection; then the f and g functions give the state.
// Stumpff's c_k come from their series at β·s²/4^n and n duplications, so
// the whole drift is + − × ÷ and √ with every operation's order fixed here,
// and the one power a whole-period reduction needs is the correctly rounded
// β^-1.5: the same bits on every target.
//
// An elliptic h is first reduced by whole periods to within half a period.
// gm must be positive and the start away from the origin, or the result is
// NaN; so is it for a non-finite input.
[[nodiscard]] State kepler_drift(double gm, const State& start, double h);

}  // namespace helioloop
