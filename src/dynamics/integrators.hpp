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
#else
#define HELIOLOOP_STEP_INLINE inline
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
  HELIOLOOP_STEP_INLINE Vect3d force_at(const Vect3d& at, int i) { return gravity.at(at, powers[i]); }
};

// Each method: its force evaluations a step, its kick and drift lengths in
// steps, and its order of sub-steps, written once.
template <Method method>
struct Scheme;

template <>
struct Scheme<Method::semi_implicit> {
  static constexpr int forces = 1;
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
  static constexpr int forces = 1;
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
  static constexpr int forces = 1;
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
  static constexpr int forces = 3;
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
// by their weighted sum, 1, 2, 2, 1 in sixths.
template <>
struct Scheme<Method::rk4> {
  static constexpr int forces = 4;
  static constexpr bool first_same_as_last = false;
  static constexpr double kicks[] = {0.5, 1, 1.0 / 6};
  static constexpr double drifts[] = {0.5, 1, 1.0 / 6};
  template <typename S>
  HELIOLOOP_STEP_INLINE static void step(S& s, const double* k, const double* d) {
    const Vect3d g1 = s.force_at(s.pos, 0);
    const Vect3d x2 = s.drifted(s.vel, d[0]);
    const Vect3d v2 = s.kicked(g1, k[0]);
    const Vect3d g2 = s.force_at(x2, 1);
    const Vect3d x3 = s.drifted(v2, d[0]);
    const Vect3d v3 = s.kicked(g2, k[0]);
    const Vect3d g3 = s.force_at(x3, 2);
    const Vect3d x4 = s.drifted(v3, d[1]);
    const Vect3d v4 = s.kicked(g3, k[1]);
    const Vect3d g4 = s.force_at(x4, 3);
    Vect3d slope = s.vel;
    slope += v2 * 2;
    slope += v3 * 2;
    slope += v4;
    Vect3d pull = g1;
    pull += g2 * 2;
    pull += g3 * 2;
    pull += g4;
    s.pos += slope * d[2];
    s.vel += pull * k[2];
  }
};

// A step's force evaluations by the method.
constexpr int forces(Method method) {
  switch (method) {
    case Method::explicit_euler:
      return Scheme<Method::explicit_euler>::forces;
    case Method::leapfrog:
      return Scheme<Method::leapfrog>::forces;
    case Method::rk4:
      return Scheme<Method::rk4>::forces;
    case Method::yoshida4:
      return Scheme<Method::yoshida4>::forces;
    case Method::semi_implicit:
      break;
  }
  return Scheme<Method::semi_implicit>::forces;
}

}  // namespace helioloop::detail
