#pragma once

// The integration loop itself, for callers that watch every step. The
// one-argument run_orbit is this loop with an observer that does nothing,
// compiled away.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "dynamics/integrators.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/vect3d.hpp"

namespace helioloop {

// The state after one step: the clock, the new radius, the new speed and
// the energy of the two, and the state itself.
struct StepState {
  double time;          // s since the start
  double r;             // m
  double v;             // m/s
  double e;             // J, computed for the observer also where the run tracks no energy
  double r2;            // m², the squared radius
  Vect3d pos{0, 0, 0};  // m
  Vect3d vel{0, 0, 0};  // m/s
};

struct NoObserver {
  constexpr void operator()(const StepState& /*state*/) const noexcept {}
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
  if (std::isnan(tracker)) [[unlikely]] {
    return sample;
  }
  return sample > tracker ? sample : tracker;
}
inline double track_min(double tracker, double sample) { return sample < tracker ? sample : tracker; }

// The result from the trackers' last values, out of line: stored side by
// side where the loop ends, they lead Clang to carry the trackers packed in
// vector registers through the loop, whose updates then cost more than
// six scalar ones.
#if defined(__GNUC__)
#define HELIOLOOP_OUT_OF_LINE [[gnu::noinline]]
#else
#define HELIOLOOP_OUT_OF_LINE
#endif
HELIOLOOP_OUT_OF_LINE inline RunResult tracked(double maxr, double minr, double maxv, double minv, double maxe,
                                               double mine, std::int32_t iterations) {
  return {maxr, minr, maxv, minv, maxe, mine, iterations};
}

// One instantiation per velocity form, energy flag and method, so the step
// carries no branch on the settings.
template <VelocityUpdate form, bool track_energy, Method method, typename PowerOf, typename Observer>
HELIOLOOP_STEP_INLINE RunResult integrate(const RunSettings& settings, Observer&& observe) {
  using Steps = Scheme<method>;
  const double dt = settings.dt;
  const double span = settings.span;
  const Gravity<form> gravity{settings.central_mass};
  double kicks[std::size(Steps::kicks)];
  for (std::size_t i = 0; i < std::size(Steps::kicks); ++i) {
    kicks[i] = gravity.kick_factor(Steps::kicks[i] * dt);
  }
  double drifts[std::size(Steps::drifts)];
  for (std::size_t i = 0; i < std::size(Steps::drifts); ++i) {
    drifts[i] = Steps::drifts[i] * dt;
  }
  const double mass = settings.orbiting_mass;
  const double potential = potential_factor(mass, settings.central_mass);
  Substeps<form, PowerOf, Steps::forces> s{settings.start.pos, settings.start.vel, {0, 0, 0}, gravity, {}};
  if constexpr (Steps::first_same_as_last) {
    s.force(Steps::forces - 1);
  }
  double elapsed_time = 0;
  // Locals rather than the result's fields, so they can live in registers.
  double maxr = settings.max_start, maxv = settings.max_start, maxe = settings.max_start;
  double minr = min_start, minv = min_start, mine = min_start;
  std::int32_t iterations = 0;

  // The step, then the trackers on the state it leaves, then the clock and
  // the end test. The test follows the step, so there is always at least one.
  for (;;) {
    Steps::step(s, kicks, drifts);

    const double mv = s.vel.mag();
    maxv = track_max(maxv, mv);
    minv = track_min(minv, mv);
    const double mr = s.pos.mag();
    maxr = track_max(maxr, mr);
    minr = track_min(minr, mr);

    // Where energy is not tracked, only an observer reads it; with none it
    // is never computed.
    const double e = energy(mr, mv, mass, potential);
    if constexpr (track_energy) {
      maxe = track_max(maxe, e);
      mine = track_min(mine, e);
    }

    elapsed_time += dt;
    const StepState state{elapsed_time, mr, mv, e, s.pos.sumsq(), s.pos, s.vel};
    if constexpr (std::is_same_v<std::invoke_result_t<Observer&, const StepState&>, bool>) {
      if (!observe(state)) {
        return tracked(maxr, minr, maxv, minv, maxe, mine, iterations);
      }
    } else {
      observe(state);
    }
    if (elapsed_time > span) {
      return tracked(maxr, minr, maxv, minv, maxe, mine, iterations);
    }
    ++iterations;
  }
}

template <Method method, typename PowerOf, typename Observer>
HELIOLOOP_STEP_INLINE RunResult dispatch_form(const RunSettings& settings, Observer&& observe) {
  if (settings.form == VelocityUpdate::folded) {
    return settings.track_energy ? integrate<VelocityUpdate::folded, true, method, PowerOf>(settings, observe)
                                 : integrate<VelocityUpdate::folded, false, method, PowerOf>(settings, observe);
  }
  return settings.track_energy ? integrate<VelocityUpdate::stepwise, true, method, PowerOf>(settings, observe)
                               : integrate<VelocityUpdate::stepwise, false, method, PowerOf>(settings, observe);
}

// The run with each force evaluation's x^-1.5 from its own PowerOf.
template <typename PowerOf, typename Observer>
HELIOLOOP_STEP_INLINE RunResult run_with(const RunSettings& settings, Observer&& observe) {
  return with_method(settings.method, [&](auto method) HELIOLOOP_STEP_LAMBDA {
    return dispatch_form<decltype(method)::value, PowerOf>(settings, observe);
  });
}

}  // namespace detail

// run_orbit, with observe(state) called after each step, the last included.
// An observer that returns a bool ends the run with false, after that step.
// power chooses the x^-1.5: the build's unless told otherwise.
template <Power power = build_power, std::invocable<const StepState&> Observer>
HELIOLOOP_STEP_INLINE RunResult run_orbit(const RunSettings& settings, Observer&& observe) {
  return detail::run_with<detail::HintedPower<power>>(settings, observe);
}

}  // namespace helioloop
