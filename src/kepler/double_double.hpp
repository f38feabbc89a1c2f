#pragma once

// Double-double arithmetic for the exact orbit's set-up: a value hi + lo
// with |lo| <= ulp(hi)/2, about 106 bits, from + − × ÷ and √ of doubles
// alone, each rounded on its own. So the results are the same bits on
// every target whose doubles round each operation to double.

#include <cmath>

#include "power/error_free.hpp"

namespace helioloop::dd {

struct Dd {
  double hi;
  double lo;
};

// a + b = s + e exactly.
inline Dd two_sum(double a, double b) {
  Dd s{0, 0};
  error_free::two_sum(a, b, s.hi, s.lo);
  return s;
}

// a + b = s + e exactly, for |a| >= |b| or a = 0.
inline Dd quick_two_sum(double a, double b) {
  Dd s{0, 0};
  error_free::fast_two_sum(a, b, s.hi, s.lo);
  return s;
}

// a·b = p + e exactly.
inline Dd two_prod(double a, double b) {
  Dd p{0, 0};
  error_free::product(a, b, p.hi, p.lo);
  return p;
}

inline Dd operator-(Dd a) { return {-a.hi, -a.lo}; }

inline Dd operator+(Dd a, Dd b) {
  const Dd s = two_sum(a.hi, b.hi);
  const Dd t = two_sum(a.lo, b.lo);
  const Dd u = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(u.hi, u.lo + t.lo);
}

inline Dd operator-(Dd a, Dd b) { return a + -b; }

inline Dd operator*(Dd a, Dd b) {
  const Dd p = two_prod(a.hi, b.hi);
  return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline Dd operator*(Dd a, double b) {
  const Dd p = two_prod(a.hi, b);
  return quick_two_sum(p.hi, p.lo + a.lo * b);
}

// Three quotients of the running remainder: within about 2^-104 of a/b.
inline Dd operator/(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  Dd r = a - b * q1;
  const double q2 = r.hi / b.hi;
  r = r - b * q2;
  const double q3 = r.hi / b.hi;
  const Dd q = quick_two_sum(q1, q2);
  return q + Dd{q3, 0};
}

// One Newton step from the double square root. sqrt(0) = 0.
inline Dd sqrt(Dd a) {
  if (a.hi <= 0) {
    return {std::sqrt(a.hi), 0};
  }
  const double s = std::sqrt(a.hi);
  const Dd r = a - two_prod(s, s);
  return quick_two_sum(s, r.hi / (2 * s));
}

inline Dd from(double a) { return {a, 0}; }

// x·x + y·y + z·z, and the like, each product exact before the sums.
inline Dd dot(double ax, double ay, double az, double bx, double by, double bz) {
  return (two_prod(ax, bx) + two_prod(ay, by)) + two_prod(az, bz);
}

// 2π and π/2 in three parts each: each part the nearest double to what the
// parts before it leave of the constant.
inline constexpr double two_pi[3] = {0x1.921fb54442d18p+2, 0x1.1a62633145c07p-52, -0x1.f1976b7ed8fbcp-108};
inline constexpr double half_pi[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110};

// x − k·c for an integer k (|k| < 2^31) and a constant c in three parts:
// the remainder of a reduction, within about 2^-104 of |x|.
inline Dd reduce(Dd x, double k, const double (&c)[3]) {
  return ((x - two_prod(k, c[0])) - two_prod(k, c[1])) - two_prod(k, c[2]);
}

struct SinCos {
  Dd s;
  Dd c;
};

// sin and cos of x for |x| <= 4, each within about 2^-100 absolute.
SinCos sin_cos(Dd x);

// The angle of (x, y) in (−π, π], within about 2^-100; 0 for (0, 0).
Dd atan2(Dd y, Dd x);

}  // namespace helioloop::dd
