#include "dynamics/wisdom_holman.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "dynamics/forces.hpp"
#include "dynamics/system_step.hpp"
#include "kepler/universal.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop {

namespace {

// The interaction's accelerations of the Jacobi bodies (index 0, the
// barycentre, gets none) at the inertial positions of `system`.
class Interaction {
 public:
  explicit Interaction(const System& system)
      : gravity_{system, 1},
        n_{system.bodies.size()},
        pos_(n_),
        vel_(n_),
        g_(n_),
        inertial_(n_, {0, 0, 0}),
        gm_(n_),
        kepler_gm_(n_, 0) {
    for (std::size_t k = 0; k < n_; ++k) {
      gm_[k] = system.bodies[k].gm;
    }
  }

  void set_kepler_gm(const std::vector<double>& interior_gm) {
    for (std::size_t k = 1; k < n_; ++k) {
      kepler_gm_[k] = gm_[0] * (interior_gm[k] / interior_gm[k - 1]);
    }
  }
  [[nodiscard]] double kepler_gm(std::size_t k) const { return kepler_gm_[k]; }

  // False where two bodies are at one place.
  bool operator()(const System& system, const Jacobi& jacobi, std::vector<Vect3d>& acc) {
    for (std::size_t k = 0; k < n_; ++k) {
      pos_[k] = system.bodies[k].pos;
    }
    const bool apart = gravity_(pos_, vel_, g_, 0);
    for (std::size_t k = 0; k < n_; ++k) {
      inertial_[k] = g_[k];
    }
    // The Jacobi transform, as to_jacobi takes positions, less the Kepler
    // part's acceleration.
    Vect3d sum = inertial_[0] * gm_[0];
    double interior = gm_[0];
    acc[0] = {0, 0, 0};
    for (std::size_t k = 1; k < n_; ++k) {
      const Vect3d& x = jacobi.pos[k];
      const double s = kepler_gm_[k] * inverse_three_halves(x.sumsq());
      acc[k] = (inertial_[k] - sum * (1 / interior)) + x * s;
      sum += inertial_[k] * gm_[k];
      interior += gm_[k];
    }
    return apart;
  }

  [[nodiscard]] std::size_t first() const { return gravity_.first(); }
  [[nodiscard]] std::size_t second() const { return gravity_.second(); }

 private:
  detail::NewtonianGravity<native_power> gravity_;
  std::size_t n_;
  detail::Field pos_, vel_, g_;
  std::vector<Vect3d> inertial_;
  std::vector<double> gm_;
  std::vector<double> kepler_gm_;
};

bool finite(const std::vector<Vect3d>& v) {
  for (const Vect3d& x : v) {
    if (!x.finite()) {
      return false;
    }
  }
  return true;
}

// Every Jacobi body's Kepler drift and the barycentre's, for a time tau
// (s) of either sign.
void drift(Jacobi& jacobi, const Interaction& interaction, double tau) {
  for (std::size_t k = 1; k < jacobi.pos.size(); ++k) {
    const State s = kepler_drift(interaction.kepler_gm(k), {jacobi.pos[k], jacobi.vel[k]}, tau);
    jacobi.pos[k] = s.pos;
    jacobi.vel[k] = s.vel;
  }
  jacobi.pos[0] += jacobi.vel[0] * tau;
}

// The first-order symplectic corrector of Wisdom, Holman and Touma (1996,
// Fields Inst. Commun. 10, 217), exp(χ) with χ = (h²/12)·{A, B}: the map's
// Hamiltonian is A + B + (h²/12)·{A, {A, B}} to first order in the
// interaction B, which the conjugation by exp(χ) removes. χ is made of two
// kicks conjugated by drifts, X(a, b) = D(a·h)·K(b·h)·D(−a·h), for
// X(a, b)·X(−a, −b) = exp(2ab·h²·{A, B} + O(h³)): a·b = 1/24, with
// a = √(7/40) as theirs. `sign` −1 is the inverse. Two force evaluations.
bool correct(Jacobi& jacobi, System& scratch, Interaction& interaction, std::vector<Vect3d>& acc, double h, int sign,
             std::int64_t& evaluations) {
  const double a = 0.41833001326703777;  // √(7/40)
  const double b = 1 / (24 * a);
  const double stages[2][2] = {{sign * a, b}, {-sign * a, -b}};
  bool apart = true;
  for (const auto& stage : stages) {
    drift(jacobi, interaction, -stage[0] * h);
    scratch = from_jacobi(jacobi, scratch);
    apart = interaction(scratch, jacobi, acc) && apart;
    ++evaluations;
    for (std::size_t k = 1; k < jacobi.pos.size(); ++k) {
      jacobi.vel[k] += acc[k] * (stage[1] * h);
    }
    drift(jacobi, interaction, stage[0] * h);
  }
  return apart;
}

}  // namespace

RunOutcome run(System& system, const WisdomHolmanRun& settings, const Sampling& sampling, SystemObserver& observer) {
  check_fixed_steps(system, settings.step, settings.steps);
  const std::size_t n = system.bodies.size();
  const double dt = settings.step;
  const double half = dt * 0.5;
  Jacobi jacobi = to_jacobi(system);
  Interaction interaction{system};
  interaction.set_kepler_gm(jacobi.interior_gm);
  std::vector<Vect3d> acc(n, {0, 0, 0});

  RunOutcome outcome{RunEnd::finished, 0, 0};
  const auto ended = [&](RunEnd end, std::int64_t steps) {
    outcome.end = end;
    outcome.steps = steps;
    return outcome;
  };
  if (!observer.sample(0, 0, system)) {
    return ended(RunEnd::stopped, 0);
  }
  // The map's own variables: the real state taken through the corrector's
  // inverse, and back through the corrector for each sample.
  System scratch = system;
  bool apart = true;
  if (settings.correctors) {
    apart = correct(jacobi, scratch, interaction, acc, dt, -1, outcome.force_evaluations);
  }
  const auto real = [&]() {
    if (!settings.correctors) {
      return from_jacobi(jacobi, system);
    }
    Jacobi corrected = jacobi;
    std::int64_t evaluations = 0;
    correct(corrected, scratch, interaction, acc, dt, 1, evaluations);
    outcome.force_evaluations += evaluations;
    return from_jacobi(corrected, system);
  };
  system = from_jacobi(jacobi, system);
  apart = interaction(system, jacobi, acc) && apart;
  ++outcome.force_evaluations;
  std::int64_t next_time = 1;
  for (std::int64_t step = 1; step <= settings.steps; ++step) {
    for (std::size_t k = 1; k < n; ++k) {
      jacobi.vel[k] += acc[k] * half;
    }
    for (std::size_t k = 1; k < n; ++k) {
      const State s = kepler_drift(interaction.kepler_gm(k), {jacobi.pos[k], jacobi.vel[k]}, dt);
      jacobi.pos[k] = s.pos;
      jacobi.vel[k] = s.vel;
    }
    jacobi.pos[0] += jacobi.vel[0] * dt;
    system = from_jacobi(jacobi, system);
    apart = interaction(system, jacobi, acc) && apart;
    ++outcome.force_evaluations;
    if (!apart) [[unlikely]] {
      outcome.first = interaction.first();
      outcome.second = interaction.second();
      return ended(RunEnd::collision, step - 1);
    }
    for (std::size_t k = 1; k < n; ++k) {
      jacobi.vel[k] += acc[k] * half;
    }
    if (!finite(jacobi.pos) || !finite(jacobi.vel) || !finite(acc)) [[unlikely]] {
      system = from_jacobi(jacobi, system);
      for (std::size_t k = 0; k < n; ++k) {
        if (!system.bodies[k].pos.finite() || !system.bodies[k].vel.finite()) {
          outcome.first = k;
          break;
        }
      }
      return ended(RunEnd::not_finite, step);
    }
    const double time = static_cast<double>(step) * dt;
    if (detail::sampled(sampling, step, time, next_time) || step == settings.steps) {
      const std::vector<Vect3d> kept = acc;
      System observed = real();
      acc = kept;
      const bool more = observer.sample(step, time, observed);
      if (step == settings.steps || !more) {
        // The last step is always sampled: the run ends in the state it showed.
        system = std::move(observed);
      }
      if (!more) {
        return ended(RunEnd::stopped, step);
      }
    }
  }
  if (settings.steps == 0) {
    system = real();
  }
  return ended(RunEnd::finished, settings.steps);
}

}  // namespace helioloop
