#include "kepler/kepler.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "kepler/double_double.hpp"
#include "kepler/inverse_factorials.hpp"
#include "kepler/kepler_detail.hpp"

namespace helioloop {

namespace kepler {

namespace {

// The series through u^19 and u^20: for |u| <= π/2 what they leave out is
// below 2^-55 absolute, enough for the solver, whose root the double-double
// step then moves to.
// Σ ±u2^j/k! from k = top down to k = bottom in steps of two, by Horner's
// rule, each term's sign that of the series of sine or cosine at k.
double alternating_terms(double u2, std::size_t top, std::size_t bottom) {
  double p = 0;
  for (std::size_t k = top; k >= bottom; k -= 2) {
    const double c = dd::inverse_factorial[k].hi;
    p = ((k / 2) % 2 == 1 ? -c : c) + u2 * p;
  }
  return p;
}

double sin_series(double u) {
  const double u2 = u * u;
  return u + (u * u2) * alternating_terms(u2, 19, 3);
}

double cos_series(double u) {
  const double u2 = u * u;
  return 1 + u2 * alternating_terms(u2, 20, 2);
}

}  // namespace

HalfAngle half_angle(double ecc_anomaly) {
  const double u = ecc_anomaly * 0.5;
  return {sin_series(u), cos_series(u)};
}

double eccentric_anomaly(double m, double e) {
  if (m == 0) {
    return 0;
  }
  // E − m = e·sin E lies in [0, e], and (1 − e)·E <= m (widened here for
  // the roundings of the bound). From above, where the function is convex
  // (its second derivative, e·sin E, is positive on (0, π)), Newton's steps
  // come down without passing the root but for rounding; a bracket that
  // shrinks with each step takes bisection where one would leave it, until
  // a step no longer moves.
  double lo = m;
  const double linear = (m / (1 - e)) * (1 + 0x1p-50);
  double hi = std::fmax(lo, std::fmin(std::fmin(m + e, pi_below), linear));
  double x = hi;
  for (int step = 0; step < 200; ++step) {
    const HalfAngle half = half_angle(x);
    const double value = (x - e * ((2 * half.s) * half.c)) - m;
    if (value == 0) {
      return x;
    }
    if (value > 0) {
      hi = x;
    } else {
      lo = x;
    }
    const double slope = 1 - e * (1 - (2 * half.s) * half.s);  // 1 − e·cos E
    double next = x - value / slope;
    if (!(next > lo && next < hi)) {
      next = lo + (hi - lo) * 0.5;
      if (next == lo || next == hi) {
        return x;
      }
    }
    if (next == x) {
      return x;
    }
    x = next;
  }
  return x;
}

Anomaly anomaly(dd::Dd m, dd::Dd e, dd::Dd one_minus_e) {
  using dd::Dd;
  const double x = eccentric_anomaly(m.hi, e.hi);
  const dd::SinCos half = dd::sin_cos(dd::from(x * 0.5));
  Dd sine = (half.s * half.c) * 2.0;
  Dd versine = (half.s * half.s) * 2.0;
  // The residual of x − e·sin x = m in double-double (near perihelion at
  // e = 0.99 its difference loses 7 of 106 bits), and the step to the
  // root, to first order in sin and 1 − cos: the error of x is squared away.
  const Dd residual = (dd::from(x) - e * sine) - m;
  const double delta = -residual.hi / (one_minus_e.hi + e.hi * versine.hi);
  const double cosine = 1 - versine.hi;
  sine = sine + dd::from(delta * cosine);
  versine = versine + dd::from(delta * sine.hi);
  return {sine, Dd{1, 0} - versine, versine};
}

Invariants invariants(double gm, const State& start) {
  using dd::Dd;
  const Vect3d& r = start.pos;
  const Vect3d& v = start.vel;
  Invariants in{};
  const Dd rr = dd::dot(r.x, r.y, r.z, r.x, r.y, r.z);
  in.r = dd::sqrt(rr);
  in.vv = dd::dot(v.x, v.y, v.z, v.x, v.y, v.z);
  in.rv = dd::dot(r.x, r.y, r.z, v.x, v.y, v.z);
  const Dd mu = dd::from(gm);
  const Dd inverse_r = Dd{1, 0} / in.r;
  in.inverse_a = inverse_r * 2.0 - in.vv / mu;
  in.h[0] = dd::two_prod(r.y, v.z) - dd::two_prod(r.z, v.y);
  in.h[1] = dd::two_prod(r.z, v.x) - dd::two_prod(r.x, v.z);
  in.h[2] = dd::two_prod(r.x, v.y) - dd::two_prod(r.y, v.x);
  in.hh = (in.h[0] * in.h[0] + in.h[1] * in.h[1]) + in.h[2] * in.h[2];
  const Dd radial = in.vv / mu - inverse_r;
  const Dd along = in.rv / mu;
  const std::array<double, 3> rc{r.x, r.y, r.z};
  const std::array<double, 3> vc{v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) {
    in.ecc[i] = radial * rc[i] - along * vc[i];
  }
  in.e = dd::sqrt((in.ecc[0] * in.ecc[0] + in.ecc[1] * in.ecc[1]) + in.ecc[2] * in.ecc[2]);
  return in;
}

}  // namespace kepler

namespace {

using dd::Dd;

}  // namespace

Checked<KeplerOrbit> KeplerOrbit::from_start(double gm, const State& start) {
  using Result = Checked<KeplerOrbit>;
  if (!(std::isfinite(gm) && gm > 0)) {
    return Result::failure("GM " + shortest(gm) + " m^3/s^2 is not a positive finite number");
  }
  if (!start.pos.finite() || !start.vel.finite()) {
    return Result::failure("the start's position and velocity must be finite");
  }
  if (start.pos.zero()) {
    return Result::failure("the start is at the central body (its position is zero)");
  }
  if (start.vel.zero()) {
    return Result::failure("the start's velocity is zero: a radial fall has no Kepler ellipse");
  }
  const kepler::Invariants in = kepler::invariants(gm, start);
  if (!(in.inverse_a.hi > 0)) {
    return Result::failure(
        "the start is not bound: its energy is zero or positive (a parabolic or hyperbolic orbit), and only "
        "elliptic orbits are solved");
  }
  if (!(in.hh.hi > 0)) {
    return Result::failure("the start's velocity is along its position: a radial orbit (e = 1) is not solved");
  }
  const Dd one{1, 0};
  const Dd mu = dd::from(gm);
  const Dd a = one / in.inverse_a;
  const Dd one_minus_e2 = (in.hh / mu) * in.inverse_a;
  if (!(one_minus_e2.hi > 0)) {
    return Result::failure("the start's eccentricity is 1 or more to within rounding: only elliptic orbits are solved");
  }
  const Dd e = in.e;
  const Dd b_over_a = dd::sqrt(one_minus_e2);

  // The perihelion's frame in double-double; with no eccentricity the
  // start's own direction. For a small e the direction of P is poorly
  // known, but the anomaly at the start is taken in this same frame, so
  // that the error turns the ellipse about its nearly round self.
  std::array<Dd, 3> p{};
  const std::array<double, 3> rc{start.pos.x, start.pos.y, start.pos.z};
  for (int i = 0; i < 3; ++i) {
    p[i] = e.hi > 0 ? in.ecc[i] / e : dd::from(rc[i]) / in.r;
  }
  const Dd h = dd::sqrt(in.hh);
  const std::array<Dd, 3> w{in.h[0] / h, in.h[1] / h, in.h[2] / h};
  const std::array<Dd, 3> q = kepler::cross(w, p);
  const Dd x0 = (p[0] * rc[0] + p[1] * rc[1]) + p[2] * rc[2];
  const Dd y0 = (q[0] * rc[0] + q[1] * rc[1]) + q[2] * rc[2];
  // a·cos E0 = x0 + a·e and a·sin E0 = y0·a/b.
  const Dd cx = x0 + a * e;
  const Dd cy = y0 / b_over_a;
  const Dd e0 = dd::atan2(cy, cx);
  const Dd m0 = e0 - e * (cy / dd::sqrt(cx * cx + cy * cy));
  const Dd n = kepler::mean_motion(in, mu);

  KeplerOrbit orbit;
  orbit.m0_ = m0;
  orbit.n_ = n;
  orbit.e_ = e;
  orbit.one_minus_e_ = one_minus_e2 / (one + e);
  orbit.a_ = a;
  orbit.b_ = a * b_over_a;
  orbit.b_over_a_ = b_over_a;
  orbit.na_ = n * a;
  for (int i = 0; i < 3; ++i) {
    orbit.p_[i] = p[i];
    orbit.q_[i] = q[i];
  }
  orbit.period_ = kepler::period(n);
  const double figures[] = {m0.hi,   n.hi,    a.hi,    orbit.b_.hi, orbit.na_.hi, orbit.period_,
                            p[0].hi, p[1].hi, p[2].hi, q[0].hi,     q[1].hi,      q[2].hi};
  for (const double f : figures) {
    if (!std::isfinite(f)) {
      return Result::failure("the start's figures are beyond the range the orbit is computed in");
    }
  }
  return orbit;
}

State KeplerOrbit::at(double t) const {
  // The mean anomaly from perihelion, n·t + M0, reduced to [−π, π] in
  // double-double: near perihelion its absolute error is what moves the
  // position most.
  Dd m = n_ * t + m0_;
  m = dd::reduce(m, std::nearbyint(m.hi / dd::two_pi[0]), dd::two_pi);
  if (!std::isfinite(m.hi)) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {{nan, nan, nan}, {nan, nan, nan}};
  }
  const bool behind = m.hi < 0;
  if (behind) {
    m = -m;
  }
  const kepler::Anomaly an = kepler::anomaly(m, e_, one_minus_e_);
  const Dd sine = behind ? -an.sine : an.sine;
  // In the perihelion's frame: a·(cos E − e) = a·((1 − e) − (1 − cos E)),
  // b·sin E; the speed's factor n·a²/r with r/a = (1 − e) + e·(1 − cos E).
  const Dd x = a_ * (one_minus_e_ - an.versine);
  const Dd y = b_ * sine;
  const Dd speed = na_ / (one_minus_e_ + e_ * an.versine);
  const Dd vx = -(speed * sine);
  const Dd vy = speed * (b_over_a_ * an.cosine);
  auto turn = [&](Dd u, Dd w, int i) { return (p_[i] * u + q_[i] * w).hi; };
  return {{turn(x, y, 0), turn(x, y, 1), turn(x, y, 2)}, {turn(vx, vy, 0), turn(vx, vy, 1), turn(vx, vy, 2)}};
}

}  // namespace helioloop
