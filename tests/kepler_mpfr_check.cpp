// The exact orbit against MPFR: random elliptic starts (e from 0 to 0.99,
// a tenth of them nearly round and a few round to within 10^-30, any
// orientation, GM from a planet's to ten Suns') at random times up to a
// thousand periods either side, each solved again at 200 bits by another
// route (Kepler's equation from the start's own eccentric anomaly, then the
// f and g functions), and the position's and velocity's errors measured in
// ulps of their length; and each start's a, e and period against the
// reference's.
//
//   helioloop-kepler-mpfr STARTS [--times N] [--jobs N] [--bound ULPS]
//
// Also holds the double-double constants and functions the set-up uses to
// their values. Prints the worst errors and their cases; exits 1 if an
// error passes the bound (default 1 ulp), 2 on a bad argument.

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/command_line.hpp"
#include "commands/parallel_runs.hpp"
#include "commands/whole_number.hpp"
#include "kepler/double_double.hpp"
#include "kepler/elements.hpp"
#include "kepler/inverse_factorials.hpp"
#include "kepler/kepler.hpp"
#include "splitmix.hpp"

namespace {

using helioloop::KeplerOrbit;
using helioloop::State;
namespace dd = helioloop::dd;

constexpr mpfr_prec_t precision = 200;

class Big {
 public:
  Big() { mpfr_init2(v_, precision); }
  explicit Big(double d) : Big() { mpfr_set_d(v_, d, MPFR_RNDN); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  ~Big() { mpfr_clear(v_); }
  mpfr_ptr operator*() { return v_; }
  [[nodiscard]] double d() const { return mpfr_get_d(v_, MPFR_RNDN); }

 private:
  mpfr_t v_;
};

// A uniform double in [0, 1) from the i-th word of a stream.
double uniform(std::uint64_t seed, std::uint64_t i) {
  std::uint64_t state = seed + i * 0x9e3779b97f4a7c15U;
  return static_cast<double>(helioloop::support::splitmix64(state) >> 11) * 0x1p-53;
}

// 2^(floor(log2 |x|) − 52): an ulp of the length.
double ulp_of(mpfr_ptr length) { return std::ldexp(1.0, static_cast<int>(mpfr_get_exp(length)) - 1 - 52); }

struct Start {
  double gm;
  State s;
  double e;
};

// Elements drawn at random, made into a state in double (rounded from 200
// bits, so the same on every target); the check takes that state as given.
Start draw(std::uint64_t index) {
  auto u = [&](int k) { return uniform(index * 16 + static_cast<std::uint64_t>(k), 0x5eed); };
  if (u(9) < 0.03) {
    // Round to the last bit of a double-double: r = 3·2^35 m along an axis
    // (1/r inexact) and v = 31250 m/s across it, GM = |r|·v² exactly, then
    // a radial speed down to 10^-25 m/s (e from 10^-30 up) or none (e = 0).
    const double radial = u(10) < 0.2 ? 0 : std::pow(10.0, -25 + 15 * u(11));
    const double r = 0x3p35 * (u(12) < 0.5 ? 1 : -1);
    const double v = 31250 * (u(13) < 0.5 ? 1 : -1);
    double pos[3] = {0, 0, 0};
    double vel[3] = {0, 0, 0};
    const int axis = static_cast<int>(u(14) * 3);
    pos[axis] = r;
    vel[axis] = radial;
    vel[(axis + 1) % 3] = v;
    return {0x3p35 * 31250.0 * 31250.0, {{pos[0], pos[1], pos[2]}, {vel[0], vel[1], vel[2]}}, 0};
  }
  const double gm = std::pow(10.0, 14 + 7 * u(0));
  const double a = std::pow(10.0, 9 + 4 * u(1));
  double e = 0.99 * u(2);
  if (u(3) < 0.1) {
    e = std::pow(10.0, -3 - 14 * u(4));
  }
  if (u(3) < 0.01) {
    e = 0;
  }
  Big pi;
  mpfr_const_pi(*pi, MPFR_RNDN);
  // The plane's normal uniform on the sphere, the perihelion at an angle
  // in it, the start at a true anomaly.
  Big z(2 * u(5) - 1);
  Big phi(u(6));
  Big om(u(7));
  Big nu(u(8));
  mpfr_mul(*phi, *phi, *pi, MPFR_RNDN);
  mpfr_mul_2ui(*phi, *phi, 1, MPFR_RNDN);
  mpfr_mul(*om, *om, *pi, MPFR_RNDN);
  mpfr_mul_2ui(*om, *om, 1, MPFR_RNDN);
  mpfr_mul(*nu, *nu, *pi, MPFR_RNDN);
  mpfr_mul_2ui(*nu, *nu, 1, MPFR_RNDN);
  Big t;
  Big sz;
  mpfr_sqr(*sz, *z, MPFR_RNDN);
  mpfr_ui_sub(*sz, 1, *sz, MPFR_RNDN);
  mpfr_sqrt(*sz, *sz, MPFR_RNDN);
  Big w[3];
  mpfr_cos(*t, *phi, MPFR_RNDN);
  mpfr_mul(*w[0], *t, *sz, MPFR_RNDN);
  mpfr_sin(*t, *phi, MPFR_RNDN);
  mpfr_mul(*w[1], *t, *sz, MPFR_RNDN);
  mpfr_set(*w[2], *z, MPFR_RNDN);
  // Two unit vectors in the plane: k1 = w × (any axis not along w), k2 = w × k1.
  Big k1[3];
  Big k2[3];
  if (std::fabs(w[2].d()) < 0.9) {
    mpfr_neg(*k1[0], *w[1], MPFR_RNDN);
    mpfr_set(*k1[1], *w[0], MPFR_RNDN);
    mpfr_set_ui(*k1[2], 0, MPFR_RNDN);
  } else {
    mpfr_set_ui(*k1[0], 0, MPFR_RNDN);
    mpfr_neg(*k1[1], *w[2], MPFR_RNDN);
    mpfr_set(*k1[2], *w[1], MPFR_RNDN);
  }
  Big len;
  mpfr_hypot(*len, *k1[0], *k1[1], MPFR_RNDN);
  mpfr_hypot(*len, *len, *k1[2], MPFR_RNDN);
  for (auto& k : k1) {
    mpfr_div(*k, *k, *len, MPFR_RNDN);
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    Big p;
    mpfr_mul(*p, *w[j], *k1[k], MPFR_RNDN);
    mpfr_mul(*t, *w[k], *k1[j], MPFR_RNDN);
    mpfr_sub(*k2[i], *p, *t, MPFR_RNDN);
  }
  // P and Q: k1, k2 turned by om.
  Big co;
  Big so;
  mpfr_sin_cos(*so, *co, *om, MPFR_RNDN);
  Big pv[3];
  Big qv[3];
  for (int i = 0; i < 3; ++i) {
    Big p;
    mpfr_mul(*p, *k1[i], *co, MPFR_RNDN);
    mpfr_mul(*t, *k2[i], *so, MPFR_RNDN);
    mpfr_add(*pv[i], *p, *t, MPFR_RNDN);
    mpfr_mul(*p, *k2[i], *co, MPFR_RNDN);
    mpfr_mul(*t, *k1[i], *so, MPFR_RNDN);
    mpfr_sub(*qv[i], *p, *t, MPFR_RNDN);
  }
  // r = p/(1 + e·cos ν), v = √(GM/p)·(−sin ν·P + (e + cos ν)·Q).
  Big cn;
  Big sn;
  mpfr_sin_cos(*sn, *cn, *nu, MPFR_RNDN);
  Big slr(a * (1 - e * e));
  Big r;
  mpfr_mul_d(*r, *cn, e, MPFR_RNDN);
  mpfr_add_ui(*r, *r, 1, MPFR_RNDN);
  mpfr_div(*r, *slr, *r, MPFR_RNDN);
  Big speed;
  mpfr_set_d(*speed, gm, MPFR_RNDN);
  mpfr_div(*speed, *speed, *slr, MPFR_RNDN);
  mpfr_sqrt(*speed, *speed, MPFR_RNDN);
  Big ec;
  mpfr_add_d(*ec, *cn, e, MPFR_RNDN);
  double pos[3];
  double vel[3];
  for (int i = 0; i < 3; ++i) {
    Big p;
    mpfr_mul(*p, *pv[i], *cn, MPFR_RNDN);
    mpfr_mul(*t, *qv[i], *sn, MPFR_RNDN);
    mpfr_add(*p, *p, *t, MPFR_RNDN);
    mpfr_mul(*p, *p, *r, MPFR_RNDN);
    pos[i] = p.d();
    mpfr_mul(*p, *qv[i], *ec, MPFR_RNDN);
    mpfr_mul(*t, *pv[i], *sn, MPFR_RNDN);
    mpfr_sub(*p, *p, *t, MPFR_RNDN);
    mpfr_mul(*p, *p, *speed, MPFR_RNDN);
    vel[i] = p.d();
  }
  return {gm, {{pos[0], pos[1], pos[2]}, {vel[0], vel[1], vel[2]}}, e};
}

// The state at t by the f and g functions, at 200 bits.
class Reference {
 public:
  Reference(double gm, const State& s) : gm_(gm) {
    const double rc[3] = {s.pos.x, s.pos.y, s.pos.z};
    const double vc[3] = {s.vel.x, s.vel.y, s.vel.z};
    for (int i = 0; i < 3; ++i) {
      mpfr_set_d(*r_[i], rc[i], MPFR_RNDN);
      mpfr_set_d(*v_[i], vc[i], MPFR_RNDN);
    }
    Big t;
    dot(*r0_, r_, r_);
    mpfr_sqrt(*r0_, *r0_, MPFR_RNDN);
    Big vv;
    dot(*vv, v_, v_);
    dot(*sigma_, r_, v_);
    // 1/a = 2/r0 − v²/GM.
    mpfr_ui_div(*a_, 2, *r0_, MPFR_RNDN);
    mpfr_div(*t, *vv, *gm_, MPFR_RNDN);
    mpfr_sub(*a_, *a_, *t, MPFR_RNDN);
    mpfr_ui_div(*a_, 1, *a_, MPFR_RNDN);
    // n = √(GM/a³), √(a/GM), √(GM·a).
    mpfr_pow_ui(*t, *a_, 3, MPFR_RNDN);
    mpfr_div(*n_, *gm_, *t, MPFR_RNDN);
    mpfr_sqrt(*n_, *n_, MPFR_RNDN);
    mpfr_div(*sa_, *a_, *gm_, MPFR_RNDN);
    mpfr_sqrt(*sa_, *sa_, MPFR_RNDN);
    mpfr_mul(*sma_, *a_, *gm_, MPFR_RNDN);
    mpfr_sqrt(*sma_, *sma_, MPFR_RNDN);
    // e·cos E0 = 1 − r0/a, e·sin E0 = σ·√(a/GM)/a.
    mpfr_div(*c0_, *r0_, *a_, MPFR_RNDN);
    mpfr_ui_sub(*c0_, 1, *c0_, MPFR_RNDN);
    mpfr_mul(*s0_, *sigma_, *sa_, MPFR_RNDN);
    mpfr_div(*s0_, *s0_, *a_, MPFR_RNDN);
    mpfr_hypot(*e_, *c0_, *s0_, MPFR_RNDN);
    mpfr_atan2(*e0_, *s0_, *c0_, MPFR_RNDN);
    mpfr_sub(*m0_, *e0_, *s0_, MPFR_RNDN);
    mpfr_const_pi(*two_pi_, MPFR_RNDN);
    mpfr_mul_2ui(*two_pi_, *two_pi_, 1, MPFR_RNDN);
  }

  // Fills pos and vel; false if Newton's method did not settle.
  bool at(double time, Big (&pos)[3], Big (&vel)[3]) {
    Big t(time);
    Big m;
    mpfr_mul(*m, *n_, *t, MPFR_RNDN);
    mpfr_add(*m, *m, *m0_, MPFR_RNDN);
    mpfr_remainder(*m, *m, *two_pi_, MPFR_RNDN);
    // Danby's start, then Newton's steps to 200 bits.
    Big x;
    Big s;
    Big c;
    Big f;
    Big df;
    const double sign = mpfr_sgn(*m) < 0 ? -1 : 1;
    mpfr_add_d(*x, *m, sign * 0.85 * e_.d(), MPFR_RNDN);
    bool settled = false;
    for (int i = 0; i < 200 && !settled; ++i) {
      mpfr_sin_cos(*s, *c, *x, MPFR_RNDN);
      mpfr_mul(*f, *e_, *s, MPFR_RNDN);
      mpfr_sub(*f, *x, *f, MPFR_RNDN);
      mpfr_sub(*f, *f, *m, MPFR_RNDN);
      mpfr_mul(*df, *e_, *c, MPFR_RNDN);
      mpfr_ui_sub(*df, 1, *df, MPFR_RNDN);
      mpfr_div(*f, *f, *df, MPFR_RNDN);
      mpfr_sub(*x, *x, *f, MPFR_RNDN);
      settled = mpfr_zero_p(*f) != 0 || mpfr_get_exp(*f) < -190;
    }
    // ΔE = E − E0 (E0 from the same atan2).
    Big de;
    mpfr_sub(*de, *x, *e0_, MPFR_RNDN);
    Big sd;
    Big vd;  // 1 − cos ΔE
    mpfr_sin_cos(*sd, *vd, *de, MPFR_RNDN);
    mpfr_ui_sub(*vd, 1, *vd, MPFR_RNDN);
    // r = r0 + (a − r0)·(1 − cos ΔE) + σ·√(a/GM)·sin ΔE
    Big r;
    Big tmp;
    mpfr_sub(*r, *a_, *r0_, MPFR_RNDN);
    mpfr_mul(*r, *r, *vd, MPFR_RNDN);
    mpfr_add(*r, *r, *r0_, MPFR_RNDN);
    mpfr_mul(*tmp, *sigma_, *sa_, MPFR_RNDN);
    mpfr_mul(*tmp, *tmp, *sd, MPFR_RNDN);
    mpfr_add(*r, *r, *tmp, MPFR_RNDN);
    // f = 1 − (a/r0)(1 − cos ΔE); g = (a·σ/GM)(1 − cos ΔE) + r0·√(a/GM)·sin ΔE
    Big ff;
    Big g;
    Big fd;
    Big gd;
    mpfr_div(*ff, *a_, *r0_, MPFR_RNDN);
    mpfr_mul(*ff, *ff, *vd, MPFR_RNDN);
    mpfr_ui_sub(*ff, 1, *ff, MPFR_RNDN);
    mpfr_mul(*g, *a_, *sigma_, MPFR_RNDN);
    mpfr_div(*g, *g, *gm_, MPFR_RNDN);
    mpfr_mul(*g, *g, *vd, MPFR_RNDN);
    mpfr_mul(*tmp, *r0_, *sa_, MPFR_RNDN);
    mpfr_mul(*tmp, *tmp, *sd, MPFR_RNDN);
    mpfr_add(*g, *g, *tmp, MPFR_RNDN);
    // ḟ = −√(GM·a)·sin ΔE/(r·r0); ġ = 1 − (a/r)(1 − cos ΔE)
    mpfr_mul(*fd, *sma_, *sd, MPFR_RNDN);
    mpfr_div(*fd, *fd, *r, MPFR_RNDN);
    mpfr_div(*fd, *fd, *r0_, MPFR_RNDN);
    mpfr_neg(*fd, *fd, MPFR_RNDN);
    mpfr_div(*gd, *a_, *r, MPFR_RNDN);
    mpfr_mul(*gd, *gd, *vd, MPFR_RNDN);
    mpfr_ui_sub(*gd, 1, *gd, MPFR_RNDN);
    for (int i = 0; i < 3; ++i) {
      mpfr_mul(*pos[i], *ff, *r_[i], MPFR_RNDN);
      mpfr_mul(*tmp, *g, *v_[i], MPFR_RNDN);
      mpfr_add(*pos[i], *pos[i], *tmp, MPFR_RNDN);
      mpfr_mul(*vel[i], *fd, *r_[i], MPFR_RNDN);
      mpfr_mul(*tmp, *gd, *v_[i], MPFR_RNDN);
      mpfr_add(*vel[i], *vel[i], *tmp, MPFR_RNDN);
    }
    return settled;
  }

  [[nodiscard]] double period() {
    Big p;
    mpfr_div(*p, *two_pi_, *n_, MPFR_RNDN);
    return p.d();
  }
  [[nodiscard]] double e() const { return e_.d(); }

  // The elements' errors: a and the period in ulps of themselves, e in
  // units of 2^-52 (absolute, as e may be 0).
  double a_error(double a) { return error_of(a, *a_); }
  double e_error(double e) {
    Big d;
    mpfr_d_sub(*d, e, *e_, MPFR_RNDN);
    return std::fabs(d.d()) / 0x1p-52;
  }
  double period_error(double period) {
    Big p;
    mpfr_div(*p, *two_pi_, *n_, MPFR_RNDN);
    return error_of(period, *p);
  }

 private:
  static double error_of(double got, mpfr_ptr want) {
    Big d;
    Big w;
    mpfr_d_sub(*d, got, want, MPFR_RNDN);
    mpfr_abs(*w, want, MPFR_RNDN);
    return std::fabs(d.d()) / ulp_of(*w);
  }

  static void dot(mpfr_ptr out, Big (&a)[3], Big (&b)[3]) {
    Big t;
    mpfr_mul(out, *a[0], *b[0], MPFR_RNDN);
    for (int i = 1; i < 3; ++i) {
      mpfr_mul(*t, *a[i], *b[i], MPFR_RNDN);
      mpfr_add(out, out, *t, MPFR_RNDN);
    }
  }

  Big gm_;
  Big r_[3];
  Big v_[3];
  Big r0_, sigma_, a_, n_, sa_, sma_, c0_, s0_, e_, e0_, m0_, two_pi_;
};

// |computed − reference| in ulps of |reference|.
double error_ulps(const double (&got)[3], Big (&want)[3]) {
  Big sum;
  Big t;
  Big length;
  mpfr_set_ui(*sum, 0, MPFR_RNDN);
  mpfr_set_ui(*length, 0, MPFR_RNDN);
  for (int i = 0; i < 3; ++i) {
    mpfr_d_sub(*t, got[i], *want[i], MPFR_RNDN);
    mpfr_hypot(*sum, *sum, *t, MPFR_RNDN);
    mpfr_hypot(*length, *length, *want[i], MPFR_RNDN);
  }
  return sum.d() / ulp_of(*length);
}

struct Worst {
  double ulps = 0;
  std::uint64_t start = 0;
  double e = 0;
  double periods = 0;
};

struct Tally {
  double elements = 0;  // the worst of a, e and the period
  Worst pos;
  Worst vel;
  long pairs = 0;
  long refused = 0;
  long unsettled = 0;
};

void check(std::uint64_t first, std::uint64_t last, int times, Tally& tally) {
  for (std::uint64_t i = first; i < last; ++i) {
    const Start start = draw(i);
    const auto orbit = KeplerOrbit::from_start(start.gm, start.s);
    if (!orbit.ok()) {
      ++tally.refused;
      continue;
    }
    Reference ref(start.gm, start.s);
    const helioloop::Elements el = helioloop::elements_of(start.gm, start.s);
    tally.elements = std::max({tally.elements, ref.a_error(el.a), ref.e_error(el.e), ref.period_error(el.period)});
    const double period = ref.period();
    for (int k = 0; k < times; ++k) {
      const double u = 2 * uniform(i * 64 + static_cast<std::uint64_t>(k), 0x7133) - 1;
      // A quarter within a period, the rest within a thousand.
      const double periods = k % 4 == 0 ? u : 1000 * u;
      const double t = periods * period;
      Big pos[3];
      Big vel[3];
      if (!ref.at(t, pos, vel)) {
        ++tally.unsettled;
      }
      const State got = orbit.value().at(t);
      const double gp[3] = {got.pos.x, got.pos.y, got.pos.z};
      const double gv[3] = {got.vel.x, got.vel.y, got.vel.z};
      const double ep = error_ulps(gp, pos);
      const double ev = error_ulps(gv, vel);
      ++tally.pairs;
      if (!(ep <= tally.pos.ulps)) {
        tally.pos = {ep, i, ref.e(), periods};
      }
      if (!(ev <= tally.vel.ulps)) {
        tally.vel = {ev, i, ref.e(), periods};
      }
    }
  }
}

// The constants and the double-double functions against their values.
int check_double_double() {
  int wrong = 0;
  Big t;
  Big want;
  auto off = [&](dd::Dd got, mpfr_ptr exact) {
    mpfr_set_d(*t, got.hi, MPFR_RNDN);
    mpfr_add_d(*t, *t, got.lo, MPFR_RNDN);
    mpfr_sub(*t, *t, exact, MPFR_RNDN);
    return std::fabs(t.d());
  };
  // Each constant the nearest double, then the nearest to what is left.
  auto split = [&](mpfr_ptr exact, const double* parts, int count) {
    Big rest;
    mpfr_set(*rest, exact, MPFR_RNDN);
    for (int i = 0; i < count; ++i) {
      const double part = mpfr_get_d(*rest, MPFR_RNDN);
      if (part != parts[i]) {
        return false;
      }
      mpfr_sub_d(*rest, *rest, part, MPFR_RNDN);
    }
    return true;
  };
  for (std::size_t k = 0; k < dd::inverse_factorial.size(); ++k) {
    mpfr_fac_ui(*want, k, MPFR_RNDN);
    mpfr_ui_div(*want, 1, *want, MPFR_RNDN);
    const double parts[] = {dd::inverse_factorial[k].hi, dd::inverse_factorial[k].lo};
    if (!split(*want, parts, 2)) {
      std::printf("  1/%zu! is not the nearest double-double\n", k);
      ++wrong;
    }
  }
  mpfr_const_pi(*want, MPFR_RNDN);
  mpfr_mul_2ui(*want, *want, 1, MPFR_RNDN);
  const bool two_pi_ok = split(*want, dd::two_pi, 3);
  mpfr_div_2ui(*want, *want, 2, MPFR_RNDN);
  if (!two_pi_ok || !split(*want, dd::half_pi, 3)) {
    std::printf("  2π or π/2 in three parts is not its nearest\n");
    ++wrong;
  }
  double worst_trig = 0;
  double worst_atan = 0;
  Big s;
  Big c;
  Big x;
  for (std::uint64_t i = 0; i < 20000; ++i) {
    const double hi = 8 * uniform(i, 0xa7a7) - 4;
    const double lo = std::ldexp(uniform(i, 0xb7b7) - 0.5, std::ilogb(hi) - 52);
    const dd::Dd arg{hi, lo};
    mpfr_set_d(*x, hi, MPFR_RNDN);
    mpfr_add_d(*x, *x, lo, MPFR_RNDN);
    mpfr_sin_cos(*s, *c, *x, MPFR_RNDN);
    const dd::SinCos sc = dd::sin_cos(arg);
    worst_trig = std::max({worst_trig, off(sc.s, *s), off(sc.c, *c)});
    // The angle of (cos, sin) scaled and perturbed, over every quadrant.
    const double scale = std::ldexp(1.0, static_cast<int>(uniform(i, 0xc7c7) * 200) - 100);
    const dd::Dd yy{sc.s.hi * scale, 0};
    const dd::Dd xx{sc.c.hi * scale, 0};
    mpfr_set_d(*s, yy.hi, MPFR_RNDN);
    mpfr_set_d(*c, xx.hi, MPFR_RNDN);
    mpfr_atan2(*x, *s, *c, MPFR_RNDN);
    const dd::Dd got = dd::atan2(yy, xx);
    // The same angle, or the other end of (−π, π].
    double d = off(got, *x);
    if (d > 3) {
      mpfr_const_pi(*s, MPFR_RNDN);
      mpfr_mul_si(*s, *s, mpfr_sgn(*x) > 0 ? 2 : -2, MPFR_RNDN);
      mpfr_sub(*x, *x, *s, MPFR_RNDN);
      d = off(got, *x);
    }
    worst_atan = std::max(worst_atan, d);
  }
  std::printf("double-double sin/cos worst absolute error %.3g (2^%.1f), atan2 %.3g (2^%.1f)\n", worst_trig,
              std::log2(worst_trig), worst_atan, std::log2(worst_atan));
  if (!(worst_trig <= 0x1p-100 && worst_atan <= 0x1p-100)) {
    ++wrong;
  }
  mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
  return wrong;
}

int usage() {
  std::fputs("usage: helioloop-kepler-mpfr STARTS [--times N] [--jobs N] [--bound ULPS]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return usage();
  }
  // Each number whole and nothing else: "3x" is refused, not read as 3.
  const std::optional<long> starts = helioloop::tools::whole_number(argv[1]);
  std::optional<int> times = 10;
  std::optional<unsigned> jobs = 1;
  double bound = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) {
      return usage();
    }
    const std::string_view value = argv[++i];
    if (arg == "--times") {
      times = helioloop::tools::whole_number<int>(value);
    } else if (arg == "--jobs") {
      jobs = helioloop::tools::jobs_number(value);
    } else if (arg == "--bound") {
      const helioloop::tools::Decimal d = helioloop::tools::decimal(value);
      bound = d.kind == helioloop::tools::Decimal::Kind::number ? d.value : 0;
    } else {
      return usage();
    }
  }
  if (!starts || *starts < 1 || !times || *times < 1 || !jobs || !(bound > 0)) {
    return usage();
  }
  if (!mpfr_buildopt_tls_p()) {
    jobs = 1;
  }
  int wrong = check_double_double();

  std::vector<Tally> tallies(*jobs);
  helioloop::tools::share_out(static_cast<std::size_t>(*starts), *jobs,
                              [&](unsigned thread, const helioloop::tools::Take& take) {
                                for (std::optional<std::size_t> i = take(); i; i = take()) {
                                  check(*i, *i + 1, *times, tallies[thread]);
                                }
                                // π's and atan's caches are the thread's own.
                                mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
                              });
  Tally all;
  for (const Tally& t : tallies) {
    all.pairs += t.pairs;
    all.refused += t.refused;
    all.unsettled += t.unsettled;
    if (!(t.pos.ulps <= all.pos.ulps)) {
      all.pos = t.pos;
    }
    all.elements = std::max(all.elements, t.elements);
    if (!(t.vel.ulps <= all.vel.ulps)) {
      all.vel = t.vel;
    }
  }
  std::printf("%ld (start, time) pairs, %ld starts refused, %ld references unsettled\n", all.pairs, all.refused,
              all.unsettled);
  std::printf("worst position error %.3f ulps (start %llu, e %.6g, %.6g periods)\n", all.pos.ulps,
              static_cast<unsigned long long>(all.pos.start), all.pos.e, all.pos.periods);
  std::printf("worst velocity error %.3f ulps (start %llu, e %.6g, %.6g periods)\n", all.vel.ulps,
              static_cast<unsigned long long>(all.vel.start), all.vel.e, all.vel.periods);
  std::printf("worst error of the start's a, e and period %.3f ulps\n", all.elements);
  if (all.refused > 0 || all.unsettled > 0 || !(all.pos.ulps <= bound) || !(all.vel.ulps <= bound) ||
      !(all.elements <= bound)) {
    ++wrong;
  }
  std::printf("%s (bound %g ulps)\n", wrong == 0 ? "ok" : "FAILED", bound);
  return wrong == 0 ? 0 : 1;
}
