#include "dynamics/relativity.hpp"

#include "power/inverse_three_halves.hpp"

namespace helioloop {

namespace {

// 1/c², s²/m², rounded once at compile time.
constexpr double inv_c2 = 1.0 / (speed_of_light * speed_of_light);

Vect3d minus(const Vect3d& a, const Vect3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vect3d negated(const Vect3d& a) { return {-a.x, -a.y, -a.z}; }
double dot(const Vect3d& a, const Vect3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The pairs i < j in the order (0, 1), (0, 2), ..., (1, 2), ...
std::size_t pair_index(std::size_t i, std::size_t j, std::size_t n) { return i * n - i * (i + 1) / 2 + (j - i - 1); }

}  // namespace

// Newhall, Standish and Williams (1983), eq. 1, the point masses, β = γ = 1:
//   a_i = Σ_{j≠i} μ_j (r_j − r_i)/r_ij³ · [1 − (4/c²) Σ_{k≠i} μ_k/r_ik − (1/c²) Σ_{k≠j} μ_k/r_jk
//           + (v_i² + 2v_j² − 4 v_i·v_j)/c² − (3/(2c²)) ((r_i − r_j)·v_j/r_ij)² + (1/(2c²)) (r_j − r_i)·a_j]
//       + (1/c²) Σ_{j≠i} μ_j/r_ij³ [(r_i − r_j)·(4v_i − 3v_j)] (v_i − v_j)
//       + (7/(2c²)) Σ_{j≠i} μ_j a_j/r_ij
// with a_j the Newtonian acceleration. Taken as the Newtonian sum plus 1/c²
// times the sum of the corrections, j in increasing order for each i, so that
// the corrections (some 10⁻⁸ of gravity) keep all their bits.
void RelativisticGravity::accelerations(const BodiesView& bodies, std::span<Vect3d> acc, double kick) {
  const std::size_t n = bodies.gm.size();
  pairs_.resize(n * (n - 1) / 2);
  newtonian_.assign(n, Vect3d{0, 0, 0});
  potential_.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      Pair& p = pairs_[pair_index(i, j, n)];
      p.d = minus(bodies.pos[j], bodies.pos[i]);
      const double r2 = p.d.sumsq();
      p.inv_r3 = inverse_three_halves<native_power>(r2);
      p.inv_r = r2 * p.inv_r3;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) {
        continue;
      }
      const Pair& p = pairs_[i < j ? pair_index(i, j, n) : pair_index(j, i, n)];
      const Vect3d d = i < j ? p.d : negated(p.d);  // r_j − r_i
      newtonian_[i] += d * (bodies.gm[j] * p.inv_r3);
      potential_[i] += bodies.gm[j] * p.inv_r;
    }
  }
  const double half_kick = 0.5 * kick;
  mid_vel_.assign(bodies.vel.begin(), bodies.vel.end());
  for (std::size_t i = 0; i < n; ++i) {
    mid_vel_[i] += newtonian_[i] * half_kick;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Vect3d& vi = mid_vel_[i];
    const double vi2 = vi.sumsq();
    Vect3d correction{0, 0, 0};
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) {
        continue;
      }
      const Pair& p = pairs_[i < j ? pair_index(i, j, n) : pair_index(j, i, n)];
      const Vect3d d = i < j ? p.d : negated(p.d);  // r_j − r_i
      const Vect3d& vj = mid_vel_[j];
      const Vect3d& aj = newtonian_[j];
      const double radial_vj = dot(d, vj) * p.inv_r;
      const double bracket = -4.0 * potential_[i] - potential_[j] + (vi2 + 2.0 * vj.sumsq() - 4.0 * dot(vi, vj)) -
                             1.5 * (radial_vj * radial_vj) + 0.5 * dot(d, aj);
      const double mu_r3 = bodies.gm[j] * p.inv_r3;
      const Vect3d vi4_vj3 = minus(vi * 4.0, vj * 3.0);
      correction += d * (mu_r3 * bracket);
      correction += minus(vi, vj) * (mu_r3 * dot(negated(d), vi4_vj3));
      correction += aj * (3.5 * (bodies.gm[j] * p.inv_r));
    }
    acc[i] = newtonian_[i];
    acc[i] += correction * inv_c2;
  }
}

double relativistic_energy(const BodiesView& bodies) {
  const std::size_t n = bodies.gm.size();
  double kinetic = 0;      // Σ ½ μ v²
  double kinetic_pn = 0;   // Σ ⅜ μ v⁴
  double potential = 0;    // Σ_{a<b} μ_a μ_b / r_ab
  double pair_pn = 0;      // Σ_{a<b} (μ_a μ_b / r_ab)(³⁄₂ (v_a² + v_b²) − ⁷⁄₂ v_a·v_b − ½ (v_a·n)(v_b·n))
  double potential_pn = 0; // Σ_a μ_a (Σ_{b≠a} μ_b / r_ab)²
  for (std::size_t a = 0; a < n; ++a) {
    const double va2 = bodies.vel[a].sumsq();
    kinetic += 0.5 * bodies.gm[a] * va2;
    kinetic_pn += 0.375 * bodies.gm[a] * (va2 * va2);
    double around = 0;  // Σ_{b≠a} μ_b / r_ab
    for (std::size_t b = 0; b < n; ++b) {
      if (b == a) {
        continue;
      }
      const Vect3d d = minus(bodies.pos[b], bodies.pos[a]);
      const double r2 = d.sumsq();
      const double inv_r = r2 * inverse_three_halves<native_power>(r2);
      around += bodies.gm[b] * inv_r;
      if (b > a) {
        const Vect3d& va = bodies.vel[a];
        const Vect3d& vb = bodies.vel[b];
        const double mumu_r = bodies.gm[a] * bodies.gm[b] * inv_r;
        const double na_nb = dot(va, d) * dot(vb, d) * (inv_r * inv_r);
        potential += mumu_r;
        pair_pn += mumu_r * (1.5 * (va2 + vb.sumsq()) - 3.5 * dot(va, vb) - 0.5 * na_nb);
      }
    }
    potential_pn += bodies.gm[a] * (around * around);
  }
  return kinetic - potential + (kinetic_pn + pair_pn + 0.5 * potential_pn) * inv_c2;
}

}  // namespace helioloop
