#pragma once

// The relativistic point-mass gravity of many bodies: the Einstein–Infeld–
// Hoffmann equations, the first post-Newtonian terms with β = γ = 1, in the
// form the JPL ephemerides are integrated with (Newhall, Standish and
// Williams 1983, Astron. Astrophys. 125, 150, eq. 1; Standish 1998, JPL IOM
// 312.F-98-048, the DE405 documentation), and the energy they conserve.

#include <cstddef>
#include <span>
#include <vector>

#include "dynamics/vect3d.hpp"

namespace helioloop {

// m/s, exact by the SI's definition of the metre; DE405's CLIGHT.
inline constexpr double speed_of_light = 299792458.0;

// The bodies as the force reads them: GM (m³/s²), positions (m) and
// velocities (m/s) of one inertial frame, index by index.
struct BodiesView {
  std::span<const double> gm;
  std::span<const Vect3d> pos;
  std::span<const Vect3d> vel;
};

// Evaluates every body's acceleration (m/s²). Keeps the pairs' figures
// between calls so that a run allocates nothing step by step.
class RelativisticGravity {
 public:
  // `kick` (s) is the length of the kick these accelerations feed: the
  // velocity terms take the velocity at the kick's middle, v + a·kick/2 by
  // the Newtonian a. With the velocity before the kick, a kick-drift method
  // loses an order in the corrections: a year of yoshida4 at 1800 s ends
  // Mercury 35 km off DE405, against 0.1 km. 0 where `vel` is already the
  // velocity of the evaluation's instant (a Runge–Kutta stage).
  void accelerations(const BodiesView& bodies, std::span<Vect3d> acc, double kick);

 private:
  struct Pair {
    Vect3d d{0, 0, 0};  // r_j − r_i, i < j
    double inv_r = 0;   // 1/r_ij
    double inv_r3 = 0;  // 1/r_ij³
  };
  std::vector<Pair> pairs_;
  std::vector<Vect3d> newtonian_;
  std::vector<double> potential_;  // Σ_{k≠i} GM_k/r_ik
  std::vector<Vect3d> mid_vel_;    // the velocities at the kick's middle
};

// The first post-Newtonian energy the equations conserve, times G (m⁵/s⁴),
// from the Einstein–Infeld–Hoffmann Lagrangian (Landau and Lifshitz, The
// Classical Theory of Fields, §106):
//   Σ_a (½ μ_a v_a² + ⅜ μ_a v_a⁴/c²) − Σ_{a<b} μ_a μ_b/r_ab
//   + (1/c²) Σ_{a<b} (μ_a μ_b/r_ab) (³⁄₂ (v_a² + v_b²) − ⁷⁄₂ v_a·v_b − ½ (v_a·n)(v_b·n))
//   + (1/(2c²)) Σ_a μ_a (Σ_{b≠a} μ_b/r_ab)²
double relativistic_energy(const BodiesView& bodies);

}  // namespace helioloop
