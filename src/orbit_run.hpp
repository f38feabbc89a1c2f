#pragma once

// The integration loop itself, for callers that watch every step. run_orbit
// is this loop with an observer that does nothing, compiled away.

#include <cmath>
#include <concepts>
#include <cstdint>

#include "orbit.hpp"
#include "vect3d.hpp"

namespace helioloop {

// The state after one step: the clock, the new radius, the new speed and
// the energy of the two.
struct StepState {
  double time;  // s since the start
  double r;     // m
  double v;     // m/s
  double e;     // J, computed for the observer also where the run tracks no energy
  double r2;    // m², the squared radius: the argument of the next step's power
};

struct NoObserver {
  constexpr void operator()(const StepState& /*state*/) const noexcept {}
};

// How a step moves the position. The programs move it with the velocity just
// updated (semi-implicit, symplectic Euler); explicit Euler moves it with the
// velocity from before the update, and exists only to show what that costs.
enum class Method {
  semi_implicit,
  explicit_euler,
};

// A run no program makes: another method, or a span other than one year.
struct StudyRun {
  Method method;
  double span;  // s; the run ends with the first step past it
};

namespace detail {

inline constexpr double min_start = 1e300;

// NaN-ignoring extremes with the tracker first: a NaN sample never replaces a
// number, a tie keeps the tracker, and a NaN tracker takes the next sample.
// Written out because std::fmax/std::fmin are library calls unless finite
// math is assumed, and six of them per step would cost a third of the run.
// Only a largest-value tracker can be NaN, from a NaN start value: the
// smallest-value trackers start at min_start and never take a NaN.
inline double track_max(double tracker, double sample) {
  if (std::isnan(tracker)) {
    return sample;
  }
  return sample > tracker ? sample : tracker;
}
inline double track_min(double tracker, double sample) { return sample < tracker ? sample : tracker; }

// The programs' span, a constant in their end test.
struct OneYear {
  constexpr explicit operator double() const { return duration; }
};

// Forced into their callers, so that a copy of the run compiled for another
// target (the FMA copy of the exact-power build) carries the whole step,
// the power's fused multiply-adds included, in that target's instructions.
#if defined(__GNUC__)
#define HELIOLOOP_STEP_INLINE [[gnu::always_inline]] inline
#else
#define HELIOLOOP_STEP_INLINE inline
#endif

// One instantiation per velocity form, energy flag, method and kind of span,
// so the step carries no branch on the settings.
template <VelocityUpdate form, bool track_energy, Method method, Power power, typename Span, typename Observer>
HELIOLOOP_STEP_INLINE RunResult integrate(const double dt, const double max_start, const Span span,
                                          Observer&& observe) {
  const double k = ((-G) * sunmass) * dt;
  Vect3d pos{eah, 0, 0};
  Vect3d vel{0, aphelion_speed, 0};
  double elapsed_time = 0;
  // Locals rather than the result's fields, so they can live in registers.
  double maxr = max_start, maxv = max_start, maxe = max_start;
  double minr = min_start, minv = min_start, mine = min_start;
  std::int32_t iterations = 0;
  PowerHint hint{};

  // The step: velocity from gravity at the old position, speed tracked,
  // position moved with the new velocity (semi-implicit Euler; explicit Euler
  // takes the old one), radius tracked, energy from the new radius and the new
  // speed, then the clock and the end test. The test follows the step, so
  // there is always at least one.
  for (;;) {
    const double s = pos.acceleration<power>(hint);
    [[maybe_unused]] const Vect3d old_vel = vel;
    if constexpr (form == VelocityUpdate::folded) {
      vel += (pos * s) * k;
    } else {
      const Vect3d acc = ((pos * s) * (-G)) * sunmass;
      vel += acc * dt;
    }

    const double mv = vel.mag();
    maxv = track_max(maxv, mv);
    minv = track_min(minv, mv);

    if constexpr (method == Method::semi_implicit) {
      pos += vel * dt;
    } else {
      pos += old_vel * dt;
    }

    const double mr = pos.mag();
    maxr = track_max(maxr, mr);
    minr = track_min(minr, mr);

    // Where energy is not tracked, only an observer reads it; with none it
    // is never computed.
    const double e = energy(mr, mv);
    if constexpr (track_energy) {
      maxe = track_max(maxe, e);
      mine = track_min(mine, e);
    }

    elapsed_time += dt;
    observe(StepState{elapsed_time, mr, mv, e, pos.sumsq()});
    if (elapsed_time > static_cast<double>(span)) {
      return {maxr, minr, maxv, minv, maxe, mine, iterations};
    }
    ++iterations;
  }
}

template <Method method, Power power, typename Span, typename Observer>
HELIOLOOP_STEP_INLINE RunResult dispatch(const RunSettings settings, const Span span, Observer&& observe) {
  const double dt = settings.dt;
  const double max_start = settings.max_start;
  if (settings.form == VelocityUpdate::folded) {
    return settings.track_energy
               ? integrate<VelocityUpdate::folded, true, method, power>(dt, max_start, span, observe)
               : integrate<VelocityUpdate::folded, false, method, power>(dt, max_start, span, observe);
  }
  return settings.track_energy
             ? integrate<VelocityUpdate::stepwise, true, method, power>(dt, max_start, span, observe)
             : integrate<VelocityUpdate::stepwise, false, method, power>(dt, max_start, span, observe);
}

}  // namespace detail

// run_orbit, with observe(state) called after each step, the last included.
// power chooses the x^-1.5: the build's unless told otherwise.
template <Power power = build_power, std::invocable<const StepState&> Observer>
HELIOLOOP_STEP_INLINE RunResult run_orbit_observed(const RunSettings settings, Observer&& observe) {
  return detail::dispatch<Method::semi_implicit, power>(settings, detail::OneYear{}, observe);
}

// The same loop with another method or span, for the error study. With
// {Method::semi_implicit, duration} it is run_orbit_observed to the bit.
template <std::invocable<const StepState&> Observer>
RunResult run_orbit_observed(const RunSettings settings, const StudyRun study, Observer&& observe) {
  if (study.method == Method::explicit_euler) {
    return detail::dispatch<Method::explicit_euler, build_power>(settings, study.span, observe);
  }
  return detail::dispatch<Method::semi_implicit, build_power>(settings, study.span, observe);
}

}  // namespace helioloop
