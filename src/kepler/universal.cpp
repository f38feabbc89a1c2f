#include "kepler/universal.hpp"

#include <cmath>
#include <limits>

#include "kepler/double_double.hpp"
#include "kepler/inverse_factorials.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop {

namespace {

struct Stumpff {
  double g0, g1, g2, g3;  // G_k(s) = s^k·c_k(β·s²)
};

double f(std::size_t k) { return dd::inverse_factorial[k].hi; }

// c_2 and c_3 by their series while |x| <= 0.1, where the terms through
// x^6 leave less than 2^-60 of either; further out, x is divided by 4 until
// it is, and the four functions are doubled back (Danby §6.9):
//   c0(4x) = 2·c0² − 1, c1(4x) = c0·c1, c2(4x) = c1²/2, c3(4x) = (c2 + c0·c3)/4.
// The divisions by 4 are exact, so s·2^-n is too.
Stumpff stumpff(double beta, double s) {
  double x = beta * (s * s);
  int halvings = 0;
  while (std::fabs(x) > 0.1 && halvings < 1100) {
    x *= 0.25;
    ++halvings;
  }
  const double c3 = f(3) - x * (f(5) - x * (f(7) - x * (f(9) - x * (f(11) - x * (f(13) - x * f(15))))));
  const double c2 = f(2) - x * (f(4) - x * (f(6) - x * (f(8) - x * (f(10) - x * (f(12) - x * f(14))))));
  double k0 = 1 - x * c2;
  double k1 = 1 - x * c3;
  double k2 = c2;
  double k3 = c3;
  for (int i = 0; i < halvings; ++i) {
    const double n3 = (k2 + k0 * k3) * 0.25;
    const double n2 = (k1 * k1) * 0.5;
    const double n1 = k0 * k1;
    const double n0 = (2 * k0) * k0 - 1;
    k0 = n0;
    k1 = n1;
    k2 = n2;
    k3 = n3;
  }
  const double s2 = s * s;
  return {k0, s * k1, s2 * k2, (s2 * s) * k3};
}

double dot(const Vect3d& a, const Vect3d& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// The drift for h > 0, where Kepler's equation F(s) = 0 has its root at
// s > 0 and F rises everywhere (F' = r > 0).
State drift_forward(double gm, const State& start, double h) {
  const double r0 = start.pos.mag();
  const double eta0 = dot(start.pos, start.vel);
  // β in double-double and rounded once: near the parabola 2·gm/r0 and v0²
  // all but cancel, and β's relative error would be theirs over what is left.
  const Vect3d& p0 = start.pos;
  const Vect3d& v0 = start.vel;
  const dd::Dd r0_dd = dd::sqrt(dd::dot(p0.x, p0.y, p0.z, p0.x, p0.y, p0.z));
  const dd::Dd v2_dd = dd::dot(v0.x, v0.y, v0.z, v0.x, v0.y, v0.z);
  const double beta = (dd::from(2 * gm) / r0_dd - v2_dd).hi;
  const double zeta0 = gm - beta * r0;

  double lo = 0;
  double hi = std::numeric_limits<double>::infinity();
  if (beta > 0) {
    // A whole period P = 2π·gm·β^-1.5 taken out of h in double-double, to
    // leave |h| <= P/2; over a period s grows by 2π/√β.
    const double period = (dd::two_pi[0] * gm) * inverse_three_halves(beta);
    if (h > 0.5 * period) {
      const double n = std::floor(h / period + 0.5);
      const dd::Dd np = dd::two_prod(n, period);
      h = (h - np.hi) - np.lo;
      if (h == 0) {
        return start;
      }
      if (h < 0) {
        const State back{start.pos, {-start.vel.x, -start.vel.y, -start.vel.z}};
        const State s = drift_forward(gm, back, -h);
        return {s.pos, {-s.vel.x, -s.vel.y, -s.vel.z}};
      }
    }
    hi = dd::two_pi[0] / std::sqrt(beta);
  }

  // From the series of s(t) = ∫dt/r at the start: h/r0 − η0·h²/(2·r0³).
  const double first = h / r0;
  double s = first - ((eta0 * first) * first) / (2 * (r0 * r0));
  if (!(s > lo && s < hi)) {
    s = first;
  }
  // Unbounded (β <= 0): hi is the first of s, 2s, 4s... past the root.
  for (int i = 0; hi == std::numeric_limits<double>::infinity() && i < 2100; ++i) {
    const Stumpff g = stumpff(beta, s);
    const double t = (r0 * g.g1 + eta0 * g.g2) + gm * g.g3;
    if (t < h) {
      lo = s;
      s *= 2;
    } else {
      hi = s;
    }
  }
  if (!(s > lo && s < hi)) {
    s = lo + (hi - lo) * 0.5;
  }

  Stumpff g{};
  double r = 0;
  double last_step = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 200; ++i) {
    g = stumpff(beta, s);
    const double partial = r0 * g.g1 + eta0 * g.g2;
    const double value = (partial + gm * g.g3) - h;
    r = (r0 * g.g0 + eta0 * g.g1) + gm * g.g2;
    if (!std::isfinite(value) || !std::isfinite(r)) {
      hi = s;
      s = lo + (hi - lo) * 0.5;
      continue;
    }
    if (value == 0) {
      break;
    }
    if (value < 0) {
      lo = s;
    } else {
      hi = s;
    }
    // Laguerre's step (Conway 1986, Celest. Mech. 39, 199), n = 5: from
    // far up a hyperbola's exponential, where Newton's creeps, it lands
    // near the root; close to it, it is Newton's to second order.
    const double slope2 = eta0 * g.g0 + zeta0 * g.g1;  // F''
    const double disc = std::fabs((16 * r) * r - (20 * value) * slope2);
    const double root = std::sqrt(disc);
    const double step = (5 * value) / (r + root);
    const double size = std::fabs(step);
    // Quadratic convergence: a step this small leaves s within rounding;
    // a step no smaller than the last is rounding's noise.
    if (size <= 0x1p-52 * s || (size < 0x1p-30 * s && size >= last_step)) {
      break;
    }
    last_step = size;
    double next = s - step;
    if (!(next > lo && next < hi)) {
      next = lo + (hi - lo) * 0.5;
      if (next == lo || next == hi) {
        break;
      }
    }
    s = next;
  }

  const double minus_gm_g2 = -gm * g.g2;
  const double fm1 = minus_gm_g2 / r0;        // f − 1
  const double gf = r0 * g.g1 + eta0 * g.g2;  // g
  const double fdot = (-gm * g.g1) / (r0 * r);
  const double gdm1 = minus_gm_g2 / r;  // ġ − 1
  const Vect3d& p = start.pos;
  const Vect3d& v = start.vel;
  return {{p.x + (fm1 * p.x + gf * v.x), p.y + (fm1 * p.y + gf * v.y), p.z + (fm1 * p.z + gf * v.z)},
          {v.x + (fdot * p.x + gdm1 * v.x), v.y + (fdot * p.y + gdm1 * v.y), v.z + (fdot * p.z + gdm1 * v.z)}};
}

}  // namespace

State kepler_drift(double gm, const State& start, double h) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const double r0 = start.pos.mag();
  if (!(gm > 0) || !(r0 > 0) || !std::isfinite(r0) || !std::isfinite(start.vel.sumsq()) || std::isnan(h) ||
      std::isinf(h)) {
    return {{nan, nan, nan}, {nan, nan, nan}};
  }
  if (h == 0) {
    return start;
  }
  if (h > 0) {
    return drift_forward(gm, start, h);
  }
  // Backwards in time is forwards with the velocity reversed.
  const State back{start.pos, {-start.vel.x, -start.vel.y, -start.vel.z}};
  const State s = drift_forward(gm, back, -h);
  return {s.pos, {-s.vel.x, -s.vel.y, -s.vel.z}};
}

}  // namespace helioloop
