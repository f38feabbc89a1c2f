// The Einstein–Infeld–Hoffmann force and energy against the two-body
// problem's first post-Newtonian relative acceleration and energy in the
// centre-of-mass frame, a different derivation of the same order (Kidder
// 1995, Phys. Rev. D 52, 821, eqs. 2.2 and 2.7; Blanchet 2014, Living Rev.
// Relativ. 17, 2, eq. 203 and 205 at 1PN): with m the total GM, η the
// reduced mass over the total, n = r/r, ṙ = n·v,
//   a = −(m/r²) n + (m/(r²c²)) [ (2(2 + η) m/r − (1 + 3η) v² + (3/2) η ṙ²) n + 2(2 − η) ṙ v ],
//   E/μ = v²/2 − m/r + (1/c²) [ (3/8)(1 − 3η) v⁴ + (1/2)(3 + η) v² m/r + (1/2) η (m/r) ṙ² + (1/2) (m/r)² ].
// The field is made strong, m/(rc²) ≈ 10⁻⁶, so that the relativistic terms
// are well above rounding; the next order is some 10⁻⁶ of them.

#include "dynamics/relativity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dynamics/system.hpp"

namespace helioloop {
namespace {

constexpr double c2 = speed_of_light * speed_of_light;

struct TwoBodies {
  double gm1, gm2;
};

// Two bodies about their centre of mass, r = r2 − r1, v = v2 − v1.
System about_centre(const TwoBodies& b, const Vect3d& r, const Vect3d& v) {
  const double m = b.gm1 + b.gm2;
  return {{{"one", b.gm1, r * (-b.gm2 / m), v * (-b.gm2 / m)}, {"two", b.gm2, r * (b.gm1 / m), v * (b.gm1 / m)}}};
}

constexpr TwoBodies cases[] = {{1.0e20, 3.0e20}, {1.3e20, 0}, {2.0e20, 2.0e20}};

TEST(Relativity, TwoBodiesRelativeAccelerationAndEnergy) {
  for (const TwoBodies& b : cases) {
    const double m = b.gm1 + b.gm2;
    const double eta = b.gm1 * b.gm2 / (m * m);
    const double r_len = m / (c2 * 1e-6);
    const Vect3d r = Vect3d{0.6, -0.7, 0.3} * (r_len / std::sqrt(0.94));
    const Vect3d v = Vect3d{0.3, 1.1, 0.2} * std::sqrt(m / r_len);
    const Vect3d n = r * (1 / r_len);
    const double rdot = n.dot(v);
    const double v2 = v.sumsq();

    const System s = about_centre(b, r, v);
    detail::RelativisticAccelerations eih{s};
    const std::vector<Vect3d> pos{s.bodies[0].pos, s.bodies[1].pos};
    const std::vector<Vect3d> vel{s.bodies[0].vel, s.bodies[1].vel};
    std::vector<Vect3d> acc(2, Vect3d{0, 0, 0});
    ASSERT_TRUE(eih(pos, vel, acc, 0));
    const Vect3d newtonian = n * (-m / (r_len * r_len));
    const Vect3d pn = (acc[1] - acc[0]) - newtonian;
    const Vect3d expected =
        (n * (2 * (2 + eta) * m / r_len - (1 + 3 * eta) * v2 + 1.5 * eta * rdot * rdot) + v * (2 * (2 - eta) * rdot)) *
        (m / (r_len * r_len * c2));
    EXPECT_LT((pn - expected).mag(), 1e-5 * expected.mag()) << b.gm1 << ", " << b.gm2;

    if (b.gm2 > 0) {
      const double reduced = b.gm1 * b.gm2 / m;  // G times the reduced mass
      const double pn_energy = relativistic_energy(s) - energy(s);
      const double expected_energy = reduced *
                                     (0.375 * (1 - 3 * eta) * v2 * v2 + 0.5 * (3 + eta) * v2 * m / r_len +
                                      0.5 * eta * (m / r_len) * rdot * rdot + 0.5 * (m / r_len) * (m / r_len)) /
                                     c2;
      EXPECT_LT(std::abs(pn_energy - expected_energy), 1e-5 * std::abs(expected_energy)) << b.gm1 << ", " << b.gm2;
    }
  }
}

// The velocity terms read the velocity at the instant `lead` seconds on by
// the Newtonian pull: a lead changes the result as that velocity does.
TEST(Relativity, LeadMovesTheVelocityByTheNewtonianPull) {
  const System s = about_centre({1.0e20, 3.0e20}, {1.0e9, 2.0e8, -1.0e8}, {1.0e5, 3.0e5, 0});
  detail::RelativisticAccelerations eih{s};
  const std::vector<Vect3d> pos{s.bodies[0].pos, s.bodies[1].pos};
  std::vector<Vect3d> vel{s.bodies[0].vel, s.bodies[1].vel};
  std::vector<Vect3d> led(2, Vect3d{0, 0, 0}), moved(2, Vect3d{0, 0, 0});
  ASSERT_TRUE(eih(pos, vel, led, 50));
  const double r = (pos[1] - pos[0]).mag();
  const Vect3d pull = (pos[1] - pos[0]) * (1 / (r * r * r));
  vel[0] += pull * (3.0e20 * 50);
  vel[1] += pull * (-1.0e20 * 50);
  ASSERT_TRUE(eih(pos, vel, moved, 0));
  for (int i = 0; i < 2; ++i) {
    EXPECT_LT((led[i] - moved[i]).mag(), 1e-12 * moved[i].mag());
  }
}

TEST(Relativity, TwoBodiesAtOnePlaceAreNamed) {
  const System s{
      {{"a", 1e20, {0, 0, 0}, {0, 0, 0}}, {"b", 0, {1e9, 0, 0}, {0, 0, 0}}, {"c", 1e10, {1e9, 0, 0}, {0, 0, 0}}}};
  detail::RelativisticAccelerations eih{s};
  const std::vector<Vect3d> pos{s.bodies[0].pos, s.bodies[1].pos, s.bodies[2].pos};
  const std::vector<Vect3d> vel(3, Vect3d{0, 0, 0});
  std::vector<Vect3d> acc(3, Vect3d{0, 0, 0});
  EXPECT_FALSE(eih(pos, vel, acc, 0));
  EXPECT_EQ(eih.first(), 1u);
  EXPECT_EQ(eih.second(), 2u);
}

}  // namespace
}  // namespace helioloop
