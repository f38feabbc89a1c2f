/*
 * Rounds a state's double-double invariants to four orbital elements. The sign of 1/a separates
 * bound, parabolic and unbound orbits. The perihelion's angle comes from projecting the
 * eccentricity vector on two axes in the orbit's plane.
 */
#include "kepler/elements.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "kepler/double_double.hpp"
#include "kepler/kepler_detail.hpp"

namespace helioloop {

Elements elements_of(double gm, const State& s) {
  using dd::Dd;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double all[] = {gm, s.pos.x, s.pos.y, s.pos.z, s.vel.x, s.vel.y, s.vel.z};
  for (const double v : all) {
    if (!std::isfinite(v)) {
      return {nan, nan, nan, nan};
    }
  }
  if (s.pos.zero()) {
    return {nan, nan, nan, nan};
  }
  const kepler::Invariants in = kepler::invariants(gm, s);
  const Dd one{1, 0};
  Elements out{0, in.e.hi, 0, inf};
  if (in.inverse_a.hi == 0) {
    out.a = inf;
  } else {
    out.a = (one / in.inverse_a).hi;
  }
  // For positive GM, a negative 1/a would put a negative number under mean_motion's root.
  if (in.inverse_a.hi > 0) {
    out.period = kepler::period(kepler::mean_motion(in, dd::from(gm)));
  }
  // N = z × h, or +x where h lies along z.
  std::array<Dd, 3> node{-in.h[1], in.h[0], Dd{0, 0}};
  if (node[0].hi == 0 && node[1].hi == 0) {
    node[0] = one;
  }
  const std::array<Dd, 3> hn = kepler::cross({in.h[0], in.h[1], in.h[2]}, node);
  const Dd* ecc = in.ecc;
  const Dd along = (ecc[0] * hn[0] + ecc[1] * hn[1]) + ecc[2] * hn[2];
  // hn is |h| times as long as node, so this side takes the factor |h| too before atan2 compares
  // them.
  const Dd across = ((ecc[0] * node[0] + ecc[1] * node[1]) + ecc[2] * node[2]) * dd::sqrt(in.hh);
  Dd argp = dd::atan2(along, across);
  // A tiny negative angle can round to 2π itself.
  if (argp.hi < 0) {
    argp = argp + Dd{dd::two_pi[0], dd::two_pi[1]};
  }
  out.argp = argp.hi;
  return out;
}

}  // namespace helioloop
