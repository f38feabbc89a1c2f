#pragma once

// The fixed-step driver over a system, for any force type and method: the
// method's Scheme, the sub-steps it names done body by body. For the
// library's own sources (src/dynamics/system_run_*.cpp); callers take run().

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "dynamics/forces.hpp"
#include "dynamics/integrators.hpp"
#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"

namespace helioloop::detail {

// A system's moving state and the sub-steps of Substeps, over fields.
template <class Force>
struct SystemSubsteps {
  Field pos;
  Field vel;
  Field g;  // the forces as the last evaluation left them
  Force& gravity;
  bool apart = true;  // no evaluation met two bodies at one place

  HELIOLOOP_STEP_INLINE void kick(double factor) {
    for (std::size_t i = 0; i < vel.size(); ++i) {
      vel[i] += g[i] * factor;
    }
  }
  HELIOLOOP_STEP_INLINE void drift(double h) {
    for (std::size_t i = 0; i < pos.size(); ++i) {
      pos[i] += vel[i] * h;
    }
  }
  HELIOLOOP_STEP_INLINE void force(int i) { apart = gravity(pos, vel, g, i) && apart; }
};

// Scheme<Method::rk4>::step over fields, its stages in buffers kept from
// step to step: built anew each stage, whole states cost more than a small
// system's forces (the one-body program's RK4 ran 3.7 times as long). Body
// by body, the same products and sums in the scheme's order; one position
// buffer serves every stage, each used only by its stage's evaluation.
struct Rk4Stages {
  explicit Rk4Stages(std::size_t n) : x(n), v2(n), v3(n), v4(n), g1(n), g2(n), g3(n), g4(n) {}
  Field x, v2, v3, v4, g1, g2, g3, g4;
};

template <class Force>
HELIOLOOP_STEP_INLINE void rk4_step(SystemSubsteps<Force>& s, Rk4Stages& w, const double* k, const double* d) {
  const std::size_t n = s.pos.size();
  const auto stage = [&](const Field& v, const Field& g, double drift, double kick, Field& to) HELIOLOOP_STEP_LAMBDA {
    for (std::size_t i = 0; i < n; ++i) {
      w.x[i] = s.pos[i];
      w.x[i] += v[i] * drift;
      to[i] = s.vel[i];
      to[i] += g[i] * kick;
    }
  };
  s.apart = s.gravity(s.pos, s.vel, w.g1, 0) && s.apart;
  stage(s.vel, w.g1, d[0], k[0], w.v2);
  s.apart = s.gravity(w.x, w.v2, w.g2, 1) && s.apart;
  stage(w.v2, w.g2, d[0], k[0], w.v3);
  s.apart = s.gravity(w.x, w.v3, w.g3, 2) && s.apart;
  stage(w.v3, w.g3, d[1], k[1], w.v4);
  s.apart = s.gravity(w.x, w.v4, w.g4, 3) && s.apart;
  for (std::size_t i = 0; i < n; ++i) {
    Vect3d slope = s.vel[i];
    slope += w.v2[i] * 2;
    slope += w.v3[i] * 2;
    slope += w.v4[i];
    Vect3d pull = w.g1[i];
    pull += w.g2[i] * 2;
    pull += w.g3[i] * 2;
    pull += w.g4[i];
    s.pos[i] += slope * d[2];
    s.vel[i] += pull * k[2];
  }
}

// Whether x is an infinity or a NaN (its exponent all ones), as an integer
// to add up: a test with no branch, which a loop over bodies vectorizes.
inline std::uint64_t not_finite(double x) {
  constexpr std::uint64_t exponent = 0x7ff0000000000000;
  return (std::bit_cast<std::uint64_t>(x) & exponent) == exponent ? 1 : 0;
}
inline std::uint64_t not_finite(const Vect3d& v) { return not_finite(v.x) + not_finite(v.y) + not_finite(v.z); }

// The first body whose position or velocity is not finite, or the number
// of bodies where none is.
inline std::size_t first_not_finite(const Field& pos, const Field& vel) {
  std::uint64_t bad = 0;
  for (std::size_t i = 0; i < pos.size(); ++i) {
    bad += not_finite(pos[i]) + not_finite(vel[i]);
  }
  if (bad == 0) [[likely]] {
    return pos.size();
  }
  for (std::size_t i = 0; i < pos.size(); ++i) {
    if (!pos[i].finite() || !vel[i].finite()) {
      return i;
    }
  }
  return pos.size();
}

// Whether step n (n ≥ 1) is sampled, by step count or by time; `next` is
// the next whole multiple of every_seconds to sample at, as a count.
inline bool sampled(const Sampling& sampling, std::int64_t n, double time, std::int64_t& next) {
  bool due = sampling.every_steps > 0 && n % sampling.every_steps == 0;
  if (sampling.every_seconds > 0 && time >= static_cast<double>(next) * sampling.every_seconds) {
    due = true;
    next = static_cast<std::int64_t>(std::floor(time / sampling.every_seconds)) + 1;
    while (static_cast<double>(next) * sampling.every_seconds <= time) {
      ++next;
    }
  }
  return due;
}

inline void write_back(System& system, const Field& pos, const Field& vel) {
  for (std::size_t i = 0; i < system.bodies.size(); ++i) {
    system.bodies[i].pos = pos[i];
    system.bodies[i].vel = vel[i];
  }
}

// The fixed-step run of `method` with the force `gravity`, its hint rows
// one per evaluation of the step.
template <Method method, class Force>
HELIOLOOP_STEP_INLINE RunOutcome run_fixed(System& system, Force& gravity, const FixedStepRun& settings,
                                           const Sampling& sampling, SystemObserver& observer) {
  using Steps = Scheme<method>;
  static_assert(takes_force<method, Force>,
                "this method evaluates its force between two kicks, where the velocity is not the instant's: "
                "it takes a force that needs the velocities only if the force takes the scheme's leads");
  const double dt = settings.step;
  double kicks[std::size(Steps::kicks)];
  for (std::size_t i = 0; i < std::size(Steps::kicks); ++i) {
    kicks[i] = gravity.kick_factor(Steps::kicks[i] * dt);
  }
  if constexpr (TakesLeads<Force>) {
    double leads[std::size(Steps::leads)];
    for (std::size_t i = 0; i < std::size(Steps::leads); ++i) {
      leads[i] = Steps::leads[i] * dt;
    }
    gravity.set_leads(leads);
  }
  double drifts[std::size(Steps::drifts)];
  for (std::size_t i = 0; i < std::size(Steps::drifts); ++i) {
    drifts[i] = Steps::drifts[i] * dt;
  }
  const std::size_t n = system.bodies.size();
  SystemSubsteps<Force> s{Field(n), Field(n), Field(n), gravity};
  for (std::size_t i = 0; i < n; ++i) {
    s.pos[i] = system.bodies[i].pos;
    s.vel[i] = system.bodies[i].vel;
  }
  RunOutcome outcome{RunEnd::finished, 0, 0};
  const auto ended = [&](RunEnd end, std::int64_t steps) {
    write_back(system, s.pos, s.vel);
    outcome.end = end;
    outcome.steps = steps;
    return outcome;
  };
  if (!observer.sample(0, 0, system)) {
    return ended(RunEnd::stopped, 0);
  }
  if constexpr (Steps::first_same_as_last) {
    s.force(Steps::forces - 1);
    ++outcome.force_evaluations;
  }
  std::int64_t next_time = 1;
  [[maybe_unused]] const auto stages = method == Method::rk4 ? std::make_unique<Rk4Stages>(n) : nullptr;
  for (std::int64_t step = 1; step <= settings.steps; ++step) {
    if constexpr (method == Method::rk4) {
      rk4_step(s, *stages, kicks, drifts);
    } else {
      Steps::step(s, kicks, drifts);
    }
    outcome.force_evaluations += Steps::forces;
    if (!s.apart) [[unlikely]] {
      outcome.first = gravity.first();
      outcome.second = gravity.second();
      return ended(RunEnd::collision, step - 1);
    }
    if (const std::size_t body = first_not_finite(s.pos, s.vel); body != n) [[unlikely]] {
      outcome.first = body;
      return ended(RunEnd::not_finite, step);
    }
    const double time = static_cast<double>(step) * dt;
    if (sampled(sampling, step, time, next_time) || step == settings.steps) {
      write_back(system, s.pos, s.vel);
      if (!observer.sample(step, time, system)) {
        return ended(RunEnd::stopped, step);
      }
    }
  }
  return ended(RunEnd::finished, settings.steps);
}

}  // namespace helioloop::detail
