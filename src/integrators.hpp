#pragma once

// Every method's step, as an order of the same few sub-steps: a kick moves
// the velocity by the gravity last evaluated, a drift moves the position
// with the velocity as it stands, a force evaluates gravity at the position
// as it stands. Gravity is carried from step to step: a method whose step
// ends on a force evaluation at its final position (first same as last)
// starts the next step with it, and only its first step's is evaluated
// before the loop.

#include "inverse_three_halves.hpp"
#include "orbit.hpp"
#include "state.hpp"
#include "vect3d.hpp"

namespace helioloop::detail {

// Forced into their callers, so that a copy of the run compiled for another
// target (the FMA copy of the exact-power build) carries the whole step,
// the power's fused multiply-adds included, in that target's instructions.
#if defined(__GNUC__)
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

}  // namespace helioloop::detail
