#pragma once

// Every method's step, as an order of the same few sub-steps: a kick moves
// the velocity by the gravity last evaluated, a drift moves the position
// with the velocity as it stands, a force evaluates gravity at the position
// as it stands. Gravity is carried from step to step: a method whose step
// ends on a force evaluation at its final position (first same as last)
// starts the next step with it, and only its first step's is evaluated
// before the loop.

#include "dynamics/orbit.hpp"
#include "dynamics/state.hpp"
#include "dynamics/vect3d.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop::detail {

// Forced into their callers, so that a copy of the run compiled for another
// target (the FMA copy of the exact-power build) carries the whole step,
// the power's fused multiply-adds included, in that target's instructions.
// Not without optimisation: there every method's locals would share one
// frame, and the programs no longer run on a 16 KiB stack.
#if defined(__GNUC__) && defined(__OPTIMIZE__)
#define HELIOLOOP_STEP_INLINE [[gnu::always_inline]] inline
#define HELIOLOOP_STEP_LAMBDA __attribute__((always_inline))
#else
#define HELIOLOOP_STEP_INLINE inline
#define HELIOLOOP_STEP_LAMBDA
#endif

// The build's power with a hint of its own: a method keeps one for each of
// its force evaluations, whose positions each move smoothly from step to step.
template <Power power>
struct HintedPower {
  PowerHint hint{};
  HELIOLOOP_STEP_INLINE double operator()(const Vect3d& pos) { return pos.acceleration<power>(hint); }
};

// Gravity as a kick multiplies it: pos·s in the folded form, whose kick
// factor ((−G)·M)·h is formed once per length h; ((pos·s)·(−G))·M in the
// stepwise form, whose factor is h itself.
template <VelocityUpdate form>
struct Gravity {
  double central_mass;  // kg

  template <typename PowerOf>
  HELIOLOOP_STEP_INLINE Vect3d at(const Vect3d& pos, PowerOf& power_of) const {
    const double s = power_of(pos);
    if constexpr (form == VelocityUpdate::folded) {
      return pos * s;
    } else {
      return ((pos * s) * (-G)) * central_mass;
    }
  }

  [[nodiscard]] constexpr double kick_factor(double h) const {
    if constexpr (form == VelocityUpdate::folded) {
      return ((-G) * central_mass) * h;
    } else {
      return h;
    }
  }
};

// The moving state and its sub-steps. kicks[i] and drifts[i] are the
// factors of the method's i-th kick and drift, formed once per run.
template <VelocityUpdate form, typename PowerOf, int forces>
struct Substeps {
  Vect3d pos;
  Vect3d vel;
  Vect3d g;  // gravity as the last force evaluation left it
  Gravity<form> gravity;
  PowerOf powers[forces];

  HELIOLOOP_STEP_INLINE void kick(double factor) { vel += g * factor; }
  HELIOLOOP_STEP_INLINE void drift(double h) { pos += vel * h; }
  HELIOLOOP_STEP_INLINE void force(int i) { g = gravity.at(pos, powers[i]); }

  // The same sub-steps for a method whose stages each start from the step's
  // start: a drift of its position with another velocity, a kick of its
  // velocity by another gravity, a force evaluation at another position.
  [[nodiscard]] HELIOLOOP_STEP_INLINE Vect3d drifted(const Vect3d& with, double h) const {
    Vect3d p = pos;
    p += with * h;
    return p;
  }
  [[nodiscard]] HELIOLOOP_STEP_INLINE Vect3d kicked(const Vect3d& by, double factor) const {
    Vect3d v = vel;
    v += by * factor;
    return v;
  }
  HELIOLOOP_STEP_INLINE Vect3d force_at(const Vect3d& at, const Vect3d& /*moving*/, int i) {
    return gravity.at(at, powers[i]);
  }
};

// Each method: its name, its order, whether it is symplectic, its force
// evaluations a step, its kick and drift lengths in steps, and its order of
// sub-steps, written once. velocity_forces: whether a force that needs the
// velocities may be evaluated in it at the velocity the step holds at each
// evaluation. A kick–drift method whose force falls between two kicks holds
// no velocity of that instant: it takes only a force that estimates one
// from leads[i], half the drift before evaluation i, in steps (the velocity
// the time-symmetric kick would give, v + g·lead, g the force's Newtonian
// part); 0 where the evaluation sees its own velocity.
template <Method method>
struct Scheme;

template <>
struct Scheme<Method::semi_implicit> {
  static constexpr const char* name = "semi-implicit";
  static constexpr int order = 1;
  static constexpr bool symplectic = true;
  static constexpr bool velocity_forces = true;
  static constexpr int forces = 1;
  static constexpr double leads[] = {0};
  static constexpr bool first_same_as_last = false;
  static constexpr double kicks[] = {1};
  static constexpr double drifts[] = {1};
  template <typename S>
  HELIOLOOP_STEP_INLINE static void step(S& s, const double* k, const double* d) {
    s.force(0);
    s.kick(k[0]);
    s.drift(d[0]);
  }
};

template <>
struct Scheme<Method::explicit_euler> {
  static constexpr const char* name = "explicit";
  static constexpr int order = 1;
  static constexpr bool symplectic = false;
  static constexpr bool velocity_forces = true;
  static constexpr int forces = 1;
  static constexpr double leads[] = {0};
  static constexpr bool first_same_as_last = false;
  static constexpr double kicks[] = {1};
  static constexpr double drifts[] = {1};
  template <typename S>
  HELIOLOOP_STEP_INLINE static void step(S& s, const double* k, const double* d) {
    s.force(0);
    s.drift(d[0]);
    s.kick(k[0]);
  }
};

// Kick-drift-kick Störmer–Verlet: second order, symplectic, one force
// evaluation a step (the last one's is the next step's first).
template <>
struct Scheme<Method::leapfrog> {
  static constexpr const char* name = "leapfrog";
  static constexpr int order = 2;
  static constexpr bool symplectic = true;
  static constexpr bool velocity_forces = false;
  static constexpr int forces = 1;
  static constexpr double leads[] = {0.5};
  static constexpr bool first_same_as_last = true;
  static constexpr double kicks[] = {0.5};
  static constexpr double drifts[] = {1};
  template <typename S>
  HELIOLOOP_STEP_INLINE static void step(S& s, const double* k, const double* d) {
    s.kick(k[0]);
    s.drift(d[0]);
    s.force(0);
    s.kick(k[0]);
  }
};

// Yoshida's triple jump: three leapfrogs of w1, w0, w1 steps, their adjoining
// half kicks merged; fourth order, symplectic, three force evaluations a
// step. w1 = 1/(2 − 2^(1/3)) and w0 = −2^(1/3)/(2 − 2^(1/3)), from
// H. Yoshida, "Construction of higher order symplectic integrators",
// Phys. Lett. A 150 (1990) 262–268, section 4.
namespace yoshida {
inline constexpr double w1 = 1.3512071919596576340476878089715;
inline constexpr double w0 = -1.7024143839193152680953756179429;
}  // namespace yoshida

template <>
struct Scheme<Method::yoshida4> {
  static constexpr const char* name = "yoshida4";
  static constexpr int order = 4;
  static constexpr bool symplectic = true;
  static constexpr bool velocity_forces = false;
  static constexpr int forces = 3;
  static constexpr double leads[] = {yoshida::w1 / 2, yoshida::w0 / 2, yoshida::w1 / 2};
  static constexpr bool first_same_as_last = true;
  static constexpr double kicks[] = {yoshida::w1 / 2, (yoshida::w0 + yoshida::w1) / 2};
  static constexpr double drifts[] = {yoshida::w1, yoshida::w0};
  template <typename S>
  HELIOLOOP_STEP_INLINE static void step(S& s, const double* k, const double* d) {
    s.kick(k[0]);
    s.drift(d[0]);
    s.force(0);
    s.kick(k[1]);
    s.drift(d[1]);
    s.force(1);
    s.kick(k[1]);
    s.drift(d[0]);
    s.force(2);
    s.kick(k[0]);
  }
};

// The classical Runge–Kutta method: fourth order, four force evaluations a
// step, not symplectic (its energy drifts). Each stage drifts and kicks the
// step's start by the last stage's velocity and gravity; the step then moves
// by their weighted sum, 1, 2, 2, 1 in sixths. Each force evaluation sees its
// stage's position and velocity. Written for one body's vectors and for a
// system's fields alike.
template <>
struct Scheme<Method::rk4> {
  static constexpr const char* name = "rk4";
  static constexpr int order = 4;
  static constexpr bool symplectic = false;
  static constexpr bool velocity_forces = true;
  static constexpr int forces = 4;
  static constexpr double leads[] = {0, 0, 0, 0};
  static constexpr bool first_same_as_last = false;
  static constexpr double kicks[] = {0.5, 1, 1.0 / 6};
  static constexpr double drifts[] = {0.5, 1, 1.0 / 6};
  template <typename S>
  HELIOLOOP_STEP_INLINE static void step(S& s, const double* k, const double* d) {
    const auto g1 = s.force_at(s.pos, s.vel, 0);
    const auto x2 = s.drifted(s.vel, d[0]);
    const auto v2 = s.kicked(g1, k[0]);
    const auto g2 = s.force_at(x2, v2, 1);
    const auto x3 = s.drifted(v2, d[0]);
    const auto v3 = s.kicked(g2, k[0]);
    const auto g3 = s.force_at(x3, v3, 2);
    const auto x4 = s.drifted(v3, d[1]);
    const auto v4 = s.kicked(g3, k[1]);
    const auto g4 = s.force_at(x4, v4, 3);
    auto slope = s.vel;
    slope += v2 * 2;
    slope += v3 * 2;
    slope += v4;
    auto pull = g1;
    pull += g2 * 2;
    pull += g3 * 2;
    pull += g4;
    s.pos += slope * d[2];
    s.vel += pull * k[2];
  }
};

// f(MethodTag<m>{}) for the run-time method m: where a method's template
// is chosen, the one switch over the methods.
template <Method method>
struct MethodTag {
  static constexpr Method value = method;
};

template <class F>
HELIOLOOP_STEP_INLINE constexpr decltype(auto) with_method(Method method, F&& f) {
  switch (method) {
    case Method::explicit_euler:
      return f(MethodTag<Method::explicit_euler>{});
    case Method::leapfrog:
      return f(MethodTag<Method::leapfrog>{});
    case Method::rk4:
      return f(MethodTag<Method::rk4>{});
    case Method::yoshida4:
      return f(MethodTag<Method::yoshida4>{});
    case Method::semi_implicit:
      break;
  }
  return f(MethodTag<Method::semi_implicit>{});
}

}  // namespace helioloop::detail
