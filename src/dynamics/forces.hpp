#pragma once

// The forces a system's stepper evaluates, as types. Each fills one
// vector per body, g, which a kick of length h adds to the velocity as
// g·kick_factor(h), and keeps one power hint per pair and per force
// evaluation of the step (a step's evaluations each see positions that move
// smoothly from step to step, as the one-body loop's do). A force that
// needs the velocities says so (needs_velocities); the steppers take it
// only where the scheme allows (Scheme::velocity_forces), or where the
// force takes the scheme's leads (takes_force below).

#include <cstddef>
#include <vector>

#include "dynamics/integrators.hpp"
#include "dynamics/system.hpp"
#include "dynamics/vect3d.hpp"
#include "power/inverse_three_halves.hpp"
#include "power/inverse_three_halves_rows.hpp"

namespace helioloop::detail {

// The positions, velocities or forces of a system's bodies, in body order.
// Its arithmetic is Vect3d's, body by body, so a method's sub-steps read
// the same over a system as over one body.
class Field {
 public:
  explicit Field(std::size_t n) : v_(n, Vect3d{0, 0, 0}) {}

  [[nodiscard]] std::size_t size() const { return v_.size(); }
  Vect3d& operator[](std::size_t i) { return v_[i]; }
  const Vect3d& operator[](std::size_t i) const { return v_[i]; }
  Vect3d* data() { return v_.data(); }
  [[nodiscard]] const Vect3d* data() const { return v_.data(); }

  Field& operator+=(const Field& f) {
    for (std::size_t i = 0; i < v_.size(); ++i) {
      v_[i] += f.v_[i];
    }
    return *this;
  }
  [[nodiscard]] Field operator*(double s) const {
    Field f = *this;
    for (Vect3d& v : f.v_) {
      v = v * s;
    }
    return f;
  }

 private:
  std::vector<Vect3d> v_;
};

// Whether the method may take the force: a force that needs the velocities
// only where each evaluation sees the step's own velocity, or where the
// force takes the scheme's leads (takes_leads, and set_leads(seconds) with
// one lead a force evaluation, before the first step).
template <class Force>
concept TakesLeads = Force::takes_leads;
template <Method method, class Force>
inline constexpr bool takes_force = !Force::needs_velocities || Scheme<method>::velocity_forces || TakesLeads<Force>;

// Newtonian gravity between every pair with a massive body in it, each pair
// evaluated once for both: with d = r_j − r_i and s = (d·d)^-1.5,
//
//   g_i += d·(s·gm_j),  g_j −= d·(s·gm_i),
//
// the pairs taken i < j, i in body order, then j. So each body's g sums its
// partners' terms in their body order. A pair of test particles is skipped,
// and a test particle's term in a massive body's g (zero) is not added: the
// massive bodies' pairs first, then each test particle's with each massive
// body, which is that order again, at a cost of M² + M·T pairs for M
// massive bodies and T test particles.
template <Power power>
class NewtonianGravity {
 public:
  static constexpr bool needs_velocities = false;

  NewtonianGravity(const System& system, int slots) {
    for (std::size_t i = 0; i < system.bodies.size(); ++i) {
      (system.bodies[i].gm > 0 ? massive_ : tests_).push_back(i);
      gm_.push_back(system.bodies[i].gm);
    }
    const std::size_t m = massive_.size();
    pairs_ = m * (m - 1) / 2 + m * tests_.size();
    row_ = padded(pairs_);
    d_.assign(pairs_, Vect3d{0, 0, 0});
    d2_.assign(row_, 1);  // a pad's argument, in the power's fast range
    s_.assign(row_, 0);
    hints_.assign(3 * row_ * static_cast<std::size_t>(slots), 0);
  }

  [[nodiscard]] static constexpr double kick_factor(double h) { return h; }

  // g at the positions pos, by the hints of evaluation `slot`. False where
  // two bodies are at one place (first() and second() name them); g is then
  // not finite. Three passes: each pair's d and d·d; their powers, as a row
  // by the hinted power's row form; then the sums, pair by pair.
  HELIOLOOP_STEP_INLINE bool operator()(const Field& pos, const Field& /*vel*/, Field& g, int slot) {
    const std::size_t m = massive_.size();
    bool met_any = false;
    each_pair([&](std::size_t k, std::size_t p, std::size_t q) HELIOLOOP_STEP_LAMBDA {
      d_[k] = pos[q] - pos[p];
      d2_[k] = d_[k].sumsq();
      met_any |= d2_[k] == 0;
    });
    double* const rows = hints_.data() + 3 * row_ * static_cast<std::size_t>(slot);
    inverse_three_halves<power>(d2_.data(), s_.data(), HintRows{rows, rows + row_, rows + 2 * row_}, pairs_);
    for (std::size_t i = 0; i < g.size(); ++i) {
      g[i] = {0, 0, 0};
    }
    std::size_t k = 0;
    // Each body's own sum in a local, the same sums in the same order: in
    // memory, every term would wait for the last one's store.
    for (std::size_t a = 0; a < m; ++a) {
      const std::size_t i = massive_[a];
      const double gm_i = gm_[i];
      Vect3d gi = g[i];
      for (std::size_t b = a + 1; b < m; ++b, ++k) {
        const std::size_t j = massive_[b];
        const double s = s_[k];
        gi += d_[k] * (s * gm_[j]);
        g[j] -= d_[k] * (s * gm_i);
      }
      g[i] = gi;
    }
    for (const std::size_t t : tests_) {
      Vect3d gt = g[t];
      for (const std::size_t i : massive_) {
        gt += d_[k] * (s_[k] * gm_[i]);
        ++k;
      }
      g[t] = gt;
    }
    return !met_any || apart();
  }

  [[nodiscard]] std::size_t first() const { return first_; }
  [[nodiscard]] std::size_t second() const { return second_; }

 private:
  bool met(std::size_t i, std::size_t j) {
    first_ = i < j ? i : j;
    second_ = i < j ? j : i;
    return false;
  }

  // f(k, p, q) for each pair k in the pairs' order, d = r_q − r_p: the
  // massive bodies' pairs (i, j), i before j, then each test particle's
  // (t, i) with each massive body.
  template <class F>
  HELIOLOOP_STEP_INLINE void each_pair(F f) const {
    const std::size_t m = massive_.size();
    std::size_t k = 0;
    for (std::size_t a = 0; a < m; ++a) {
      for (std::size_t b = a + 1; b < m; ++b) {
        f(k++, massive_[a], massive_[b]);
      }
    }
    for (const std::size_t t : tests_) {
      for (const std::size_t i : massive_) {
        f(k++, t, i);
      }
    }
  }

  // Where some pair's d·d was 0: the last such pair in the pairs' order
  // names the two bodies.
  bool apart() {
    bool none = true;
    each_pair([&](std::size_t k, std::size_t p, std::size_t q) {
      if (d2_[k] == 0) {
        none = met(p, q);
      }
    });
    return none;
  }

  std::vector<std::size_t> massive_;
  std::vector<std::size_t> tests_;
  std::vector<double> gm_;
  std::size_t pairs_ = 0;
  std::size_t row_ = 0;        // pairs_ padded to whole lanes
  std::vector<Vect3d> d_;      // each pair's d, in pair order
  std::vector<double> d2_;     // d·d
  std::vector<double> s_;      // (d·d)^-1.5
  std::vector<double> hints_;  // per slot, the rows of the pairs' hints
  std::size_t first_ = 0;
  std::size_t second_ = 0;
};

// The one-body programs' model over a system: bodies[0] is a central mass
// fixed at the origin, and every other body feels it alone, as Gravity<form>
// of the one-body loop computes it (the folded form's G·M in the kick
// factor, formed per sub-step length). bodies[0] must start at rest at the
// origin; it gets no force, so it stays there.
template <VelocityUpdate form, Power power>
class FixedCentreGravity {
 public:
  static constexpr bool needs_velocities = false;

  FixedCentreGravity(const System& system, double central_mass, int slots)
      : gravity_{central_mass}, hints_(system.bodies.size() * static_cast<std::size_t>(slots)) {}

  [[nodiscard]] constexpr double kick_factor(double h) const { return gravity_.kick_factor(h); }

  HELIOLOOP_STEP_INLINE bool operator()(const Field& pos, const Field& /*vel*/, Field& g, int slot) {
    bool apart = true;
    HintedPower<power>* hint = hints_.data() + g.size() * static_cast<std::size_t>(slot);
    g[0] = {0, 0, 0};
    for (std::size_t i = 1; i < g.size(); ++i) {
      if (pos[i].zero()) [[unlikely]] {
        apart = false;
        second_ = i;
      }
      g[i] = gravity_.at(pos[i], hint[i]);
    }
    return apart;
  }

  [[nodiscard]] static constexpr std::size_t first() { return 0; }
  [[nodiscard]] std::size_t second() const { return second_; }

 private:
  Gravity<form> gravity_;
  std::vector<HintedPower<power>> hints_;
  std::size_t second_ = 0;
};

}  // namespace helioloop::detail
