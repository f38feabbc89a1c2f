#include "kepler/elements.hpp"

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
  if (s.pos.x == 0 && s.pos.y == 0 && s.pos.z == 0) {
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
  if (in.inverse_a.hi > 0) {
    const Dd n = dd::sqrt(((in.inverse_a * in.inverse_a) * in.inverse_a) * dd::from(gm));
    out.period = (Dd{dd::two_pi[0], dd::two_pi[1]} / n).hi;
  }
  // N = z × h, or +x where h lies along z.
  Dd node[3] = {-in.h[1], in.h[0], {0, 0}};
  if (node[0].hi == 0 && node[1].hi == 0) {
    node[0] = one;
  }
  const Dd* h = in.h;
  const Dd hn[3] = {h[1] * node[2] - h[2] * node[1], h[2] * node[0] - h[0] * node[2], h[0] * node[1] - h[1] * node[0]};
  const Dd* ecc = in.ecc;
  const Dd along = (ecc[0] * hn[0] + ecc[1] * hn[1]) + ecc[2] * hn[2];
  const Dd across = ((ecc[0] * node[0] + ecc[1] * node[1]) + ecc[2] * node[2]) * dd::sqrt(in.hh);
  Dd argp = dd::atan2(along, across);
  if (argp.hi < 0) {
    argp = argp + Dd{dd::two_pi[0], dd::two_pi[1]};
  }
  out.argp = argp.hi;
  return out;
}

}  // namespace helioloop
