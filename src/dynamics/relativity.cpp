#include "dynamics/relativity.hpp"

#include "dynamics/fma_copy.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop {

namespace {

// 1/c², s²/m², rounded once at compile time.
constexpr double inv_c2 = 1.0 / (speed_of_light * speed_of_light);

Vect3d negated(const Vect3d& a) { return {-a.x, -a.y, -a.z}; }

// The pairs i < j in the order (0, 1), (0, 2), ..., (1, 2), ...
std::size_t pair_index(std::size_t i, std::size_t j, std::size_t n) { return i * n - i * (i + 1) / 2 + (j - i - 1); }

}  // namespace

namespace detail {

RelativisticAccelerations::RelativisticAccelerations(const System& system)
    : pairs_(system.bodies.size() * (system.bodies.size() - 1) / 2),
      newtonian_(system.bodies.size(), Vect3d{0, 0, 0}),
      potential_(system.bodies.size(), 0.0),
      instant_vel_(system.bodies.size(), Vect3d{0, 0, 0}) {
  for (const Body& b : system.bodies) {
    gm_.push_back(b.gm);
  }
}

// Newhall, Standish and Williams (1983), eq. 1, the point masses, β = γ = 1:
//   a_i = Σ_{j≠i} μ_j (r_j − r_i)/r_ij³ · [1 − (4/c²) Σ_{k≠i} μ_k/r_ik − (1/c²) Σ_{k≠j} μ_k/r_jk
//           + (v_i² + 2v_j² − 4 v_i·v_j)/c² − (3/(2c²)) ((r_i − r_j)·v_j/r_ij)² + (1/(2c²)) (r_j − r_i)·a_j]
//       + (1/c²) Σ_{j≠i} μ_j/r_ij³ [(r_i − r_j)·(4v_i − 3v_j)] (v_i − v_j)
//       + (7/(2c²)) Σ_{j≠i} μ_j a_j/r_ij
// with a_j the Newtonian acceleration. Taken as the Newtonian sum plus 1/c²
// times the sum of the corrections, j in increasing order for each i, so
// that the corrections (some 10⁻⁷ of gravity) keep all their bits.
template <Power power>
bool RelativisticAccelerations::evaluate(std::span<const Vect3d> pos, std::span<const Vect3d> vel,
                                         std::span<Vect3d> acc, double lead) {
  const std::size_t n = gm_.size();
  bool apart = true;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      Pair& p = pairs_[pair_index(i, j, n)];
      p.d = pos[j] - pos[i];
      const double r2 = p.d.sumsq();
      if (r2 == 0 && (gm_[i] > 0 || gm_[j] > 0)) [[unlikely]] {
        if (apart) {
          first_ = i;
          second_ = j;
        }
        apart = false;
      }
      p.inv_r3 = inverse_three_halves<power>(r2);
      p.inv_r = r2 * p.inv_r3;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    Vect3d newtonian{0, 0, 0};
    double potential = 0;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) {
        continue;
      }
      const Pair& p = pairs_[i < j ? pair_index(i, j, n) : pair_index(j, i, n)];
      const Vect3d d = i < j ? p.d : negated(p.d);  // r_j − r_i
      newtonian += d * (gm_[j] * p.inv_r3);
      potential += gm_[j] * p.inv_r;
    }
    newtonian_[i] = newtonian;
    potential_[i] = potential;
    instant_vel_[i] = vel[i] + newtonian * lead;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Vect3d& vi = instant_vel_[i];
    const double vi2 = vi.sumsq();
    Vect3d correction{0, 0, 0};
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) {
        continue;
      }
      const Pair& p = pairs_[i < j ? pair_index(i, j, n) : pair_index(j, i, n)];
      const Vect3d d = i < j ? p.d : negated(p.d);  // r_j − r_i
      const Vect3d& vj = instant_vel_[j];
      const Vect3d& aj = newtonian_[j];
      const double radial_vj = d.dot(vj) * p.inv_r;
      const double bracket = -4.0 * potential_[i] - potential_[j] + (vi2 + 2.0 * vj.sumsq() - 4.0 * vi.dot(vj)) -
                             1.5 * (radial_vj * radial_vj) + 0.5 * d.dot(aj);
      const double mu_r3 = gm_[j] * p.inv_r3;
      correction += d * (mu_r3 * bracket);
      correction += (vi - vj) * (mu_r3 * negated(d).dot(vi * 4.0 - vj * 3.0));
      correction += aj * (3.5 * (gm_[j] * p.inv_r));
    }
    acc[i] = newtonian_[i] + correction * inv_c2;
  }
  return apart;
}

#if defined(HELIOLOOP_FMA_COPY)
// The evaluation compiled once more for processors with FMA, as the
// Newtonian run is (src/dynamics/fma_copy.hpp): the same bits, sooner.
// Contraction stays off in here too.
[[gnu::target("fma"), gnu::flatten]] bool RelativisticAccelerations::evaluate_fma(std::span<const Vect3d> pos,
                                                                                  std::span<const Vect3d> vel,
                                                                                  std::span<Vect3d> acc, double lead) {
  return evaluate<Power::exact_fma>(pos, vel, acc, lead);
}
#else
bool RelativisticAccelerations::evaluate_fma(std::span<const Vect3d> pos, std::span<const Vect3d> vel,
                                             std::span<Vect3d> acc, double lead) {
  return evaluate<native_power>(pos, vel, acc, lead);
}
#endif

bool RelativisticAccelerations::operator()(std::span<const Vect3d> pos, std::span<const Vect3d> vel,
                                           std::span<Vect3d> acc, double lead) {
#if defined(HELIOLOOP_FMA_COPY)
  if (has_fma()) {
    return evaluate_fma(pos, vel, acc, lead);
  }
#endif
  return evaluate<native_power>(pos, vel, acc, lead);
}

}  // namespace detail

double relativistic_energy(const System& system) {
  const std::vector<Body>& b = system.bodies;
  double kinetic = 0;  // Σ ⅜ μ v⁴
  double pairs = 0;  // Σ_{a<b} (μ_a μ_b / r_ab)(³⁄₂ (v_a² + v_b²) − ⁷⁄₂ v_a·v_b − ½ (v_a·n)(v_b·n))
  double potential = 0;  // Σ_a μ_a (Σ_{b≠a} μ_b / r_ab)²
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double vi2 = b[i].vel.sumsq();
    kinetic += 0.375 * b[i].gm * (vi2 * vi2);
    double around = 0;  // Σ_{j≠i} μ_j / r_ij
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (j == i) {
        continue;
      }
      const Vect3d d = b[j].pos - b[i].pos;
      const double r2 = d.sumsq();
      const double inv_r = r2 * inverse_three_halves<native_power>(r2);
      around += b[j].gm * inv_r;
      if (j > i) {
        const double mumu_r = b[i].gm * b[j].gm * inv_r;
        const double radial = b[i].vel.dot(d) * b[j].vel.dot(d) * (inv_r * inv_r);
        pairs += mumu_r * (1.5 * (vi2 + b[j].vel.sumsq()) - 3.5 * b[i].vel.dot(b[j].vel) - 0.5 * radial);
      }
    }
    potential += b[i].gm * (around * around);
  }
  return energy(system) + (kinetic + pairs + 0.5 * potential) * inv_c2;
}

}  // namespace helioloop
