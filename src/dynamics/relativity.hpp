#pragma once

// The relativistic point-mass gravity of many bodies: the Einstein–Infeld–
// Hoffmann equations, the first post-Newtonian terms with β = γ = 1, in the
// form the JPL ephemerides are integrated with (Newhall, Standish and
// Williams 1983, Astron. Astrophys. 125, 150, eq. 1; Standish 1998, JPL IOM
// 312.F-98-048, the DE405 documentation), and the energy they conserve.

#include <cstddef>
#include <span>
#include <vector>

#include "dynamics/system.hpp"
#include "dynamics/vect3d.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop {

// m/s, exact by the SI's definition of the metre; DE405's CLIGHT.
inline constexpr double speed_of_light = 299792458.0;

// The first post-Newtonian energy the equations conserve, times G (m⁵/s⁴),
// from the Einstein–Infeld–Hoffmann Lagrangian (Landau and Lifshitz, The
// Classical Theory of Fields, §106): energy(system), plus 1/c² times
//   Σ_a ⅜ μ_a v_a⁴
//   + Σ_{a<b} (μ_a μ_b/r_ab) (³⁄₂ (v_a² + v_b²) − ⁷⁄₂ v_a·v_b − ½ (v_a·n_ab)(v_b·n_ab))
//   + ½ Σ_a μ_a (Σ_{b≠a} μ_b/r_ab)²
double relativistic_energy(const System& system);

namespace detail {

// The accelerations (m/s²) of every body, for the drivers. Keeps the pairs'
// figures between calls, so that a run allocates nothing step by step.
class RelativisticAccelerations {
 public:
  explicit RelativisticAccelerations(const System& system);

  // `lead` (s): the velocity terms take the velocity vel + a·lead by the
  // Newtonian a, that of the evaluation's instant in a kick–drift method (half
  // the drift just made; 0 where vel is already the instant's, as in a
  // Runge–Kutta stage). With the velocity as it stands between two kicks, a
  // year of yoshida4 at 1800 s ends Mercury 35 km off DE405 (first order in
  // the step), against 0.1 km. False where two bodies are at one place
  // (first() and second() name them); acc is then not finite.
  bool operator()(std::span<const Vect3d> pos, std::span<const Vect3d> vel, std::span<Vect3d> acc, double lead);

  [[nodiscard]] std::size_t first() const { return first_; }
  [[nodiscard]] std::size_t second() const { return second_; }

 private:
  template <Power power>
  bool evaluate(std::span<const Vect3d> pos, std::span<const Vect3d> vel, std::span<Vect3d> acc, double lead);
  bool evaluate_fma(std::span<const Vect3d> pos, std::span<const Vect3d> vel, std::span<Vect3d> acc, double lead);

  struct Pair {
    Vect3d d{0, 0, 0};  // r_j − r_i, i < j
    double inv_r = 0;   // 1/r_ij
    double inv_r3 = 0;  // 1/r_ij³
  };
  std::vector<double> gm_;
  std::vector<Pair> pairs_;
  std::vector<Vect3d> newtonian_;
  std::vector<double> potential_;  // Σ_{k≠i} GM_k/r_ik
  std::vector<Vect3d> instant_vel_;
  std::size_t first_ = 0;
  std::size_t second_ = 0;
};

}  // namespace detail

}  // namespace helioloop
