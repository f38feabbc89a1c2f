#pragma once

#include "dynamics/checked.hpp"
#include "dynamics/state.hpp"
#include "kepler/double_double.hpp"

namespace helioloop {

// The exact two-body orbit of one start around a fixed central body of
// gravitational parameter GM (m³/s²): the position and velocity at any time
// t (s) after the start, before it for t < 0.
//
// Made once per start, its set-up in double-double arithmetic (the mean
// motion, the mean anomaly at the start, the perihelion's frame), then asked
// for any number of times. For each t the phase n·t + M0 is reduced by 2π in
// double-double; Kepler's equation is solved in double for the eccentric
// anomaly from perihelion, which one Newton step in double-double then
// refines; the state is formed in double-double and each component rounded
// once. Sin and cos are the project's own series: + − × ÷ and √ only, so
// every target gives the same bits. Over 10^6 random starts and times (e up
// to 0.99, any orientation, times up to a thousand periods either side) the
// position and velocity lie within 0.84 ulp of their length from the exact
// ones (the MPFR check). The phase keeps its accuracy up to about 10^12
// periods; beyond, the state stays on the ellipse but loses its place on it.
//
// Elliptic starts only: a start whose energy is zero or positive (a
// parabolic or hyperbolic orbit), or whose velocity is zero or along its
// position (a radial orbit, e = 1), is refused with a text naming why, as
// is a non-positive or non-finite GM, a start at the origin and any
// non-finite component. A t that is not finite, or so late that the
// reduction of its phase overflows (near 10^300·period), gives NaNs.
class KeplerOrbit {
 public:
  static Checked<KeplerOrbit> from_start(double gm, const State& start);

  [[nodiscard]] State at(double t) const;

  [[nodiscard]] double period() const { return period_; }  // s

 private:
  KeplerOrbit() = default;

  // All in double-double, as the state is formed from them.
  dd::Dd m0_{};  // mean anomaly at the start, from perihelion
  dd::Dd n_{};   // rad/s, mean motion
  dd::Dd e_{};
  dd::Dd one_minus_e_{};
  dd::Dd a_{};         // m
  dd::Dd b_{};         // m, a·√(1 − e²)
  dd::Dd b_over_a_{};  // √(1 − e²)
  dd::Dd na_{};        // m/s
  dd::Dd p_[3]{};      // unit vector to perihelion
  dd::Dd q_[3]{};      // unit vector 90° on, along the motion
  double period_ = 0;  // s
};

}  // namespace helioloop
