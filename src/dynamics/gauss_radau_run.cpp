/*
 * Carries a system of bodies through an adaptive Gauss–Radau run. The entry point refuses bad
 * settings, picks the force model and wraps it in an adapter that turns the integrator's flat
 * arrays into vectors and back. The stepping loop then copies the bodies into such arrays, and
 * from there the integrator owns the moving state. The System is brought up to date only before a
 * sample and on return, so between those moments it lags behind the integrator.
 */
#include "dynamics/gauss_radau_run.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "dynamics/forces.hpp"
#include "dynamics/gauss_radau.hpp"
#include "dynamics/relativity.hpp"

namespace helioloop {

namespace {

// One of the engine's forces as Gauss–Radau's accelerations, the bodies in
// their order: the arrays of doubles to and from the force's vectors.
template <class Force>
class EngineForce final : public Accelerations {
 public:
  explicit EngineForce(const System& system)
      : force_{system}, pos_(system.bodies.size()), vel_(system.bodies.size()), acc_(system.bodies.size()) {}

  bool evaluate(std::span<const double> pos, std::span<const double> vel, std::span<double> acc, int node) override {
    for (std::size_t i = 0; i < pos_.size(); ++i) {
      pos_[i] = {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]};
      // Without this copy vel_ keeps its constructed values, and the force is still handed it, so
      // a force that reads velocities must set the flag.
      if constexpr (Force::velocities) {
        vel_[i] = {vel[3 * i], vel[3 * i + 1], vel[3 * i + 2]};
      }
    }
    const bool apart = force_(pos_, vel_, acc_, node);
    for (std::size_t i = 0; i < acc_.size(); ++i) {
      acc[3 * i] = acc_[i].x;
      acc[3 * i + 1] = acc_[i].y;
      acc[3 * i + 2] = acc_[i].z;
    }
    // Latched: a later evaluation that succeeds does not clear it, so run_with can still ask for
    // the cause after step_toward has returned.
    collided_ = collided_ || !apart;
    return apart;
  }
  [[nodiscard]] bool uses_velocities() const override { return Force::velocities; }

  [[nodiscard]] bool collided() const { return collided_; }
  [[nodiscard]] std::size_t first() const { return force_.first(); }
  [[nodiscard]] std::size_t second() const { return force_.second(); }

 private:
  Force force_;
  detail::Field pos_, vel_, acc_;
  bool collided_ = false;
};

// Newtonian gravity, one power hint row a node.
struct Newtonian {
  static constexpr bool velocities = false;
  explicit Newtonian(const System& system) : gravity{system, 8} {}
  bool operator()(const detail::Field& pos, const detail::Field& vel, detail::Field& acc, int node) {
    return gravity(pos, vel, acc, node);
  }
  [[nodiscard]] std::size_t first() const { return gravity.first(); }
  [[nodiscard]] std::size_t second() const { return gravity.second(); }
  detail::NewtonianGravity<native_power> gravity;
};

// The relativistic gravity, its velocity terms taking each node's own
// velocities, the instant's (lead 0).
struct Relativistic {
  static constexpr bool velocities = true;
  explicit Relativistic(const System& system) : gravity{system} {}
  bool operator()(const detail::Field& pos, const detail::Field& vel, detail::Field& acc, int /*node*/) {
    // All three spans take their length from pos, which holds because EngineForce sizes its fields
    // alike.
    const std::size_t n = pos.size();
    return gravity({pos.data(), n}, {vel.data(), n}, {acc.data(), n}, 0);
  }
  [[nodiscard]] std::size_t first() const { return gravity.first(); }
  [[nodiscard]] std::size_t second() const { return gravity.second(); }
  detail::RelativisticAccelerations gravity;
};

// Body k owns elements 3k to 3k+2, so body 2 reads 6, 7 and 8. Only position and velocity change.
void write_back(System& system, const GaussRadau15& integrator) {
  const auto pos = integrator.positions();
  const auto vel = integrator.velocities();
  for (std::size_t k = 0; k < system.bodies.size(); ++k) {
    system.bodies[k].pos = {pos[3 * k], pos[3 * k + 1], pos[3 * k + 2]};
    system.bodies[k].vel = {vel[3 * k], vel[3 * k + 1], vel[3 * k + 2]};
  }
}

template <class Forces>
RunOutcome run_with(System& system, const AdaptiveRun& settings, const Sampling& sampling, SystemObserver& observer,
                    Forces& forces);

}  // namespace

RunOutcome run(System& system, const AdaptiveRun& settings, const Sampling& sampling, SystemObserver& observer) {
  if (const auto f = fault(system)) {
    throw std::invalid_argument(describe(*f, system));
  }
  // This check and the two below state what is accepted and negate it, so a NaN is refused too.
  if (!(std::isfinite(settings.span) && settings.span >= 0)) {
    throw std::invalid_argument("the span is not a finite number of seconds, 0 or more");
  }
  if (!(settings.tolerance > 0 && std::isfinite(settings.tolerance))) {
    throw std::invalid_argument("the tolerance is not a positive finite number");
  }
  // Zero passes, since run_with replaces it with a step of its own choosing.
  if (!(settings.first_step >= 0 && std::isfinite(settings.first_step))) {
    throw std::invalid_argument("the first step is not a positive finite number of seconds");
  }
  if (settings.force == ForceModel::relativistic) {
    EngineForce<Relativistic> forces{system};
    return run_with(system, settings, sampling, observer, forces);
  }
  EngineForce<Newtonian> forces{system};
  return run_with(system, settings, sampling, observer, forces);
}

namespace {

template <class Forces>
RunOutcome run_with(System& system, const AdaptiveRun& settings, const Sampling& sampling, SystemObserver& observer,
                    Forces& forces) {
  std::vector<double> pos, vel;
  for (const Body& b : system.bodies) {
    pos.insert(pos.end(), {b.pos.x, b.pos.y, b.pos.z});
    vel.insert(vel.end(), {b.vel.x, b.vel.y, b.vel.z});
  }
  double first = settings.first_step;
  // A span of 5000 s gives a first step of 5 s. A zero span would give a zero step, so 1 s stands
  // in, though the loop then never runs.
  if (first == 0) {
    first = settings.span > 0 ? settings.span / 1000 : 1;
  }
  GaussRadau15 integrator{std::move(pos), std::move(vel), settings.tolerance, first};

  RunOutcome outcome{RunEnd::finished, 0, 0};
  // Every exit goes through here, so the caller's system matches the integrator's state however
  // the run ends.
  const auto ended = [&](RunEnd end) {
    write_back(system, integrator);
    outcome.end = end;
    outcome.force_evaluations = integrator.force_evaluations();
    return outcome;
  };
  if (!observer.sample(0, 0, system)) {
    return ended(RunEnd::stopped);
  }
  std::int64_t next_time = 1;  // the next multiple of every_seconds to land on
  while (integrator.time() < settings.span) {
    double target = settings.span;
    if (sampling.every_seconds > 0) {
      // Multiplied afresh from a whole count, so rounding does not build up from mark to mark.
      // With a span of 25 and marks every 10, the targets are 10, 20 and then 25, as 30 lies past
      // the end.
      const double mark = static_cast<double>(next_time) * sampling.every_seconds;
      if (mark < target) {
        target = mark;
      }
    }
    if (!integrator.step_toward(target, forces)) {
      // Any failed step without a recorded collision is reported as not finite.
      if (forces.collided()) {
        outcome.first = forces.first();
        outcome.second = forces.second();
        return ended(RunEnd::collision);
      }
      return ended(RunEnd::not_finite);
    }
    ++outcome.steps;
    // The first test also keeps a zero every_steps out of the remainder.
    bool due = sampling.every_steps > 0 && outcome.steps % sampling.every_steps == 0;
    // A step that stops short of the mark leaves next_time alone, so the next one aims at the same
    // mark. A mark equal to the span is left to the end test below.
    if (integrator.time() == target && target < settings.span) {
      ++next_time;
      due = true;
    }
    // One sample serves even when a step count, a mark and the end coincide.
    if (due || integrator.time() >= settings.span) {
      write_back(system, integrator);
      if (!observer.sample(outcome.steps, integrator.time(), system)) {
        return ended(RunEnd::stopped);
      }
    }
  }
  return ended(RunEnd::finished);
}

}  // namespace

}  // namespace helioloop
