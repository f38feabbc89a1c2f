// A system of bodies: its views and invariants against hand computations,
// and the fixed-step driver's forces, sampling, clock and endings.

#include "dynamics/system.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "dynamics/forces.hpp"
#include "dynamics/system_run.hpp"
#include "dynamics/system_step.hpp"
#include "kepler/kepler.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;

// The Sun, a Jupiter, an Earth and a test particle, out of any plane.
System four_bodies() {
  return {{
      {"sun", 1.32712440018e20, {1.0e9, -2.0e8, 3.0e7}, {-12.0, 4.0, 0.5}},
      {"jupiter", 1.26686534e17, {7.4e11, 1.0e10, -2.0e9}, {-300.0, 13000.0, 20.0}},
      {"earth", 3.986004418e14, {-1.2e10, 1.5e11, 1.0e8}, {-29800.0, -1500.0, 3.0}},
      {"probe", 0, {3.0e11, -2.0e11, 5.0e9}, {9000.0, 14000.0, -100.0}},
  }};
}

double relative(const Vect3d& a, const Vect3d& b) { return (a - b).mag() / b.mag(); }

TEST(SystemViews, BarycentricAndHeliocentric) {
  // GM 3 at 0 and GM 1 at 4, moving at 0 and 8: the barycentre is at 1,
  // moving at 2, exactly.
  const System pair{
      {{"a", 3, {0, 0, 0}, {0, 0, 0}}, {"b", 1, {4, 0, 0}, {0, 8, 0}}, {"probe", 0, {9, 9, 9}, {0, 0, 0}}}};
  const System moved = barycentric(pair);
  EXPECT_EQ(moved.bodies[0].pos.x, -1);
  EXPECT_EQ(moved.bodies[1].pos.x, 3);
  EXPECT_EQ(moved.bodies[2].pos.x, 8);
  EXPECT_EQ(moved.bodies[0].vel.y, -2);
  EXPECT_EQ(moved.bodies[1].vel.y, 6);
  EXPECT_EQ(moved.bodies[2].vel.y, -2);

  const System s = four_bodies();
  const System bary = barycentric(s);
  // Differences between bodies are those of the original, to rounding.
  EXPECT_LT(relative(bary.bodies[2].pos - bary.bodies[0].pos, s.bodies[2].pos - s.bodies[0].pos), 1e-15);

  const System helio = heliocentric(s, 1);
  EXPECT_TRUE(helio.bodies[1].pos.zero());
  EXPECT_TRUE(helio.bodies[1].vel.zero());
  EXPECT_EQ(bits(helio.bodies[3].pos.x), bits(s.bodies[3].pos.x - s.bodies[1].pos.x));
  EXPECT_EQ(helio.bodies[2].name, "earth");
  EXPECT_THROW(heliocentric(s, 4), std::out_of_range);
  EXPECT_THROW(barycentric(System{{{"probe", 0, {1, 0, 0}, {0, 0, 0}}}}), std::invalid_argument);
}

TEST(SystemViews, JacobiCoordinates) {
  const System s = four_bodies();
  const Jacobi j = to_jacobi(s);
  // The first body's partner is relative to the first alone; the last's to
  // the barycentre of the three before it, which a test particle never shifts.
  EXPECT_EQ(bits(j.pos[1].y), bits(s.bodies[1].pos.y - s.bodies[0].pos.y));
  const double gm3 = s.bodies[0].gm + s.bodies[1].gm + s.bodies[2].gm;
  const Vect3d inner =
      (s.bodies[0].pos * s.bodies[0].gm + s.bodies[1].pos * s.bodies[1].gm + s.bodies[2].pos * s.bodies[2].gm) *
      (1 / gm3);
  EXPECT_LT(relative(j.pos[3], s.bodies[3].pos - inner), 1e-15);
  EXPECT_EQ(j.interior_gm[2], gm3);
  EXPECT_EQ(j.interior_gm[3], gm3);
  EXPECT_LT(relative(j.pos[0], s.bodies[0].pos - barycentric(s).bodies[0].pos), 1e-15);

  const System back = from_jacobi(j, s);
  for (std::size_t i = 0; i < s.bodies.size(); ++i) {
    SCOPED_TRACE(s.bodies[i].name);
    EXPECT_EQ(back.bodies[i].name, s.bodies[i].name);
    EXPECT_LT(relative(back.bodies[i].pos, s.bodies[i].pos), 1e-15);
    EXPECT_LT(relative(back.bodies[i].vel, s.bodies[i].vel), 1e-14);
  }
  System massless_first = s;
  massless_first.bodies[0].gm = 0;
  EXPECT_THROW(to_jacobi(massless_first), std::invalid_argument);
}

TEST(SystemInvariants, EnergyAndAngularMomentumOfTwoBodies) {
  // Two bodies 5 m apart (3-4-5), at rest but for one: every figure exact.
  const System s{{{"a", 6, {0, 0, 0}, {0, 0, 0}}, {"b", 2, {3, 4, 0}, {0, 0, 2}}}};
  // ½·2·2² − 6·2/5
  EXPECT_EQ(energy(s), 4 - 12.0 / 5);
  const Vect3d l = angular_momentum(s);
  // 2·((3, 4, 0) × (0, 0, 2)) = 2·(8, −6, 0)
  EXPECT_EQ(l.x, 16);
  EXPECT_EQ(l.y, -12);
  EXPECT_EQ(l.z, 0);
  // A test particle carries neither.
  System with_probe = s;
  with_probe.bodies.push_back({"probe", 0, {1, 1, 1}, {5, 5, 5}});
  EXPECT_EQ(bits(energy(with_probe)), bits(energy(s)));
}

TEST(SystemInvariants, FaultsInTheirOrder) {
  using Kind = SystemFault::Kind;
  const auto with = [](auto change) {
    System s = four_bodies();
    change(s);
    return s;
  };
  struct Case {
    System system;
    std::optional<Kind> kind;
    std::size_t first, second;
    const char* text;
  };
  const Case cases[] = {
      {four_bodies(), std::nullopt, 0, 0, ""},
      {System{}, Kind::no_bodies, 0, 0, "the system has no bodies"},
      {with([](System& s) { s.bodies[2].vel.z = test::nan; }), Kind::not_finite, 2, 0,
       "body 'earth' has a value that is not finite"},
      {with([](System& s) { s.bodies[1].gm = test::inf; }), Kind::not_finite, 1, 0, ""},
      {with([](System& s) { s.bodies[3].gm = -1; }), Kind::negative_gm, 3, 0, "body 'probe' has a negative GM"},
      {with([](System& s) {
         for (Body& b : s.bodies) b.gm = 0;
       }),
       Kind::no_massive_body, 0, 0, ""},
      {with([](System& s) { s.bodies[3].pos = s.bodies[1].pos; }), Kind::same_place, 1, 3,
       "bodies 'jupiter' and 'probe' are at one place"},
      // Two test particles may share a place: neither pulls the other.
      {with([](System& s) { s.bodies.push_back(s.bodies[3]); }), std::nullopt, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const auto f = fault(c.system);
    ASSERT_EQ(f.has_value(), c.kind.has_value()) << c.text;
    if (f) {
      EXPECT_EQ(f->kind, *c.kind);
      EXPECT_EQ(f->first, c.first);
      EXPECT_EQ(f->second, c.second);
      if (*c.text != '\0') {
        EXPECT_EQ(describe(*f, c.system), c.text);
      }
    }
  }
}

// energy() as it reads, over every pair with a massive body in it, in the
// same order.
double every_pair_energy(const System& system) {
  const std::vector<Body>& b = system.bodies;
  double kinetic = 0;
  for (const Body& body : b) {
    kinetic += (body.gm * body.vel.sumsq()) * 0.5;
  }
  double potential = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    for (std::size_t j = i + 1; j < b.size(); ++j) {
      if (b[i].gm != 0 || b[j].gm != 0) {
        potential += (b[i].gm * b[j].gm) / (b[j].pos - b[i].pos).mag();
      }
    }
  }
  return kinetic - potential;
}

// 3,000 test particles on a grid of 10 km in a plane, at rest.
void add_grid(System& s) {
  for (int row = 0; row < 60; ++row) {
    for (int column = 0; column < 50; ++column) {
      s.bodies.push_back({"grid", 0, {1e11 + 1e4 * column, 1e4 * row, 0}, {0, 0, 0}});
    }
  }
}

// Test particles among massive bodies in any order, GM +0 and −0: the
// energy is that of every pair with a massive body, to the bit. Two test
// particles hold no energy between them, even at one place, where their
// term would be NaN.
TEST(SystemInvariants, EnergyLeavesOutNoTermThatCounts) {
  const auto with = [](auto change) {
    System s = four_bodies();
    for (int k = 0; k < 6; ++k) {
      const double a = 0.7 * k;
      s.bodies.push_back({"probe",
                          k % 2 == 0 ? 0.0 : -0.0,
                          {4e11 * std::cos(a), 3e11 * std::sin(a), 1e9 * k},
                          {-1e4 * std::sin(a), 1.2e4 * std::cos(a), 10.0 * k}});
    }
    // Massive bodies after test particles too, each summed where it stands.
    s.bodies.insert(s.bodies.begin() + 5, {"moon", 4.9e12, {-1.2e10, 1.504e11, 1.1e8}, {-29000.0, -1400.0, 5.0}});
    s.bodies.push_back({"mars", 4.28e13, {2.0e11, 6.0e10, -3.0e9}, {-6000.0, 24000.0, 500.0}});
    change(s);
    return s;
  };
  const auto nothing = [](System&) {};
  struct Case {
    const char* name;
    System system;
  };
  const System planets = with([](System& s) { std::erase_if(s.bodies, [](const Body& b) { return b.gm == 0; }); });
  const Case cases[] = {
      {"planets alone", planets},
      {"planets and test particles", with(nothing)},
      {"the last body massive, the first a test particle",
       with([](System& s) { std::swap(s.bodies.front(), s.bodies.back()); })},
      // Terms of like size, whose sum rounds otherwise in another order.
      {"thirty of like GM among test particles", with([](System& s) {
         for (std::size_t k = 0; k < 30; ++k) {
           const double x = static_cast<double>(k);
           const double a = 2.1 * x;
           const auto at = static_cast<std::ptrdiff_t>((5 * k) % (s.bodies.size() + 1));
           s.bodies.insert(s.bodies.begin() + at, {"like",
                                                   1e15 * (1 + 0.01 * x),
                                                   {1e11 * std::cos(a), 1e11 * std::sin(a), 1e9 * std::sin(3 * a)},
                                                   {std::sin(a), std::cos(a), 0}});
         }
       })},
      {"test particles alone", with([](System& s) {
         for (Body& b : s.bodies) b.gm = 0;
       })},
      {"two test particles at one place", with([](System& s) { s.bodies[7].pos = s.bodies[4].pos; })},
      {"at 1e-300 and 0 apart, whose distance squared is 0", with([](System& s) {
         s.bodies[7].pos = {1e-300, -1e-290, 0};
         s.bodies[8].pos = {0, 0, 3e-310};
       })},
      {"at 1e-150 and 0 apart, a distance", with([](System& s) {
         s.bodies[7].pos = {1e-150, 0, 0};
         s.bodies[8].pos = {0, 0, 0};
       })},
      {"one test particle far out, its distances infinite", with([](System& s) {
         s.bodies[7].pos = {1e308, 0, 0};
       })},
      {"two far out on either side", with([](System& s) {
         s.bodies[7].pos = {1e308, 0, 0};
         s.bodies[8].pos = {-1e308, 0, 0};
       })},
      {"one at infinity", with([](System& s) { s.bodies[7].pos.y = test::inf; })},
      {"two at infinity", with([](System& s) {
         s.bodies[7].pos.y = test::inf;
         s.bodies[9].pos.y = test::inf;
       })},
      {"a NaN position", with([](System& s) { s.bodies[9].pos.z = test::nan; })},
      // Enough of them for the places' table to meet collisions.
      {"3,000 test particles on a grid", with([](System& s) { add_grid(s); })},
      {"3,000 on a grid, the first and the last at one place", with([](System& s) {
         add_grid(s);
         s.bodies.back().pos = s.bodies[12].pos;
       })},
      {"a negative and a NaN GM", with([](System& s) {
         s.bodies[1].gm = -s.bodies[1].gm;
         s.bodies[2].gm = test::nan;
       })},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(energy(c.system)), bits(every_pair_energy(c.system))) << c.name;
  }
  // Test particles at one place, or at a distance whose square is 0, and
  // far apart: no NaN; a NaN place, a NaN.
  for (const std::size_t k : {5, 6, 7, 9, 13, 14}) {
    EXPECT_TRUE(std::isfinite(energy(cases[k].system))) << cases[k].name;
  }
  EXPECT_TRUE(std::isnan(energy(cases[12].system)));
}

// fault() as it reads, over every pair.
std::optional<std::pair<std::size_t, std::size_t>> every_pair_same_place(const System& system) {
  const std::vector<Body>& b = system.bodies;
  for (std::size_t i = 0; i < b.size(); ++i) {
    for (std::size_t j = i + 1; j < b.size(); ++j) {
      if ((b[i].gm > 0 || b[j].gm > 0) && (b[j].pos - b[i].pos).zero()) {
        return std::pair{i, j};
      }
    }
  }
  return std::nullopt;
}

// The first pair at one place, in the order of every pair, wherever the
// test particles and the massive bodies stand.
TEST(SystemInvariants, TheFirstPairAtOnePlace) {
  // Bodies on three places, massive ones at 0 and 2, the rest test particles.
  for (unsigned pattern = 0; pattern < 729; ++pattern) {
    System s;
    unsigned p = pattern;
    for (int k = 0; k < 6; ++k, p /= 3) {
      s.bodies.push_back({"b", k == 0 || k == 2 ? 1.0 : 0.0, {static_cast<double>(p % 3), 0, 0}, {0, 0, 0}});
    }
    const auto expected = every_pair_same_place(s);
    const auto f = fault(s);
    ASSERT_EQ(f.has_value(), expected.has_value()) << pattern;
    if (f) {
      EXPECT_EQ(f->kind, SystemFault::Kind::same_place);
      EXPECT_EQ(std::pair(f->first, f->second), *expected) << pattern;
    }
  }
}

// Records every sample.
struct Samples : SystemObserver {
  std::vector<std::int64_t> steps;
  std::vector<double> times;
  std::vector<System> states;
  std::int64_t stop_after = -1;
  bool sample(std::int64_t step, double time, const System& system) override {
    steps.push_back(step);
    times.push_back(time);
    states.push_back(system);
    return step != stop_after;
  }
};

// One semi-implicit step of 1 s from rest gives each body's force as its
// velocity, bit for bit (0 + g·1): held to the stated order, written out here.
TEST(SystemForces, PairsInTheStatedOrder) {
  // The test particle last, and among the massive bodies.
  System probe_second = four_bodies();
  probe_second.bodies.insert(probe_second.bodies.begin() + 1, probe_second.bodies.back());
  probe_second.bodies.pop_back();
  // Pulls of one size, where no term's last bits vanish in a larger one.
  const System balanced{{{"a", 1.0e20, {1.0e11, 0, 0}, {0, 0, 0}},
                         {"b", 1.1e20, {-1.3e11, 2.0e10, 1.0e9}, {0, 0, 0}},
                         {"probe", 0, {3.0e9, 7.0e9, -2.0e9}, {0, 0, 0}},
                         {"c", 0.9e20, {2.0e10, 1.2e11, -3.0e10}, {0, 0, 0}}}};
  for (System s : {four_bodies(), probe_second, balanced}) {
    for (Body& b : s.bodies) {
      b.vel = {0, 0, 0};
    }
    const System start = s;
    const std::size_t n = s.bodies.size();
    std::vector<Vect3d> g(n, Vect3d{0, 0, 0});
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (start.bodies[i].gm == 0 && start.bodies[j].gm == 0) {
          continue;
        }
        const Vect3d d = start.bodies[j].pos - start.bodies[i].pos;
        const double x = inverse_three_halves<native_power>(d.sumsq());
        if (start.bodies[j].gm > 0) {
          g[i] += d * (x * start.bodies[j].gm);
        }
        if (start.bodies[i].gm > 0) {
          g[j] -= d * (x * start.bodies[i].gm);
        }
      }
    }
    Samples samples;
    const RunOutcome out = run(s, {Method::semi_implicit, ForceModel::newtonian, 1, 1}, {}, samples);
    EXPECT_EQ(out.end, RunEnd::finished);
    EXPECT_EQ(out.force_evaluations, 1);
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(s.bodies[i].name);
      EXPECT_EQ(bits(s.bodies[i].vel.x), bits(g[i].x));
      EXPECT_EQ(bits(s.bodies[i].vel.y), bits(g[i].y));
      EXPECT_EQ(bits(s.bodies[i].vel.z), bits(g[i].z));
    }
  }
}

// A test particle moves nothing: the massive bodies' run is the same to the
// bit with it or without it, and the system's momentum stays at its
// rounding (each pair's pull is equal and opposite).
TEST(SystemForces, TestParticlesPullNothing) {
  for (const Method method : {Method::semi_implicit, Method::leapfrog, Method::rk4, Method::yoshida4}) {
    SCOPED_TRACE(static_cast<int>(method));
    System with = four_bodies();
    System without = with;
    without.bodies.pop_back();
    // A second probe among the massive bodies.
    with.bodies.insert(with.bodies.begin() + 1, {"probe2", 0, {-4e11, 1e11, 0}, {1000, -20000, 50}});
    Samples a;
    Samples b;
    run(with, {method, ForceModel::newtonian, 86400, 300}, {}, a);
    run(without, {method, ForceModel::newtonian, 86400, 300}, {}, b);
    for (std::size_t i = 0; i < without.bodies.size(); ++i) {
      const Body& w = with.bodies[i == 0 ? 0 : i + 1];
      EXPECT_EQ(w.name, without.bodies[i].name);
      EXPECT_EQ(bits(w.pos.x), bits(without.bodies[i].pos.x));
      EXPECT_EQ(bits(w.vel.z), bits(without.bodies[i].vel.z));
    }
    const auto momentum = [](const System& s) {
      Vect3d p{0, 0, 0};
      for (const Body& body : s.bodies) {
        p += body.vel * body.gm;
      }
      return p;
    };
    EXPECT_LT((momentum(without) - momentum(b.states.front())).mag(), 1e-12 * momentum(b.states.front()).mag() + 1e6);
  }
}

// Two bodies against the exact Kepler orbit of their relative motion, whose
// GM is the sum of theirs: each method's error shrinks by its order.
TEST(SystemRun, TwoBodiesFollowKepler) {
  const System s{
      {{"sun", 1.32712440018e20, {0, 0, 0}, {0, 0, 0}}, {"planet", 1.0e19, {1.5e11, 0, 0}, {0, 25000, 3000}}}};
  const auto orbit = KeplerOrbit::from_start(
      s.bodies[0].gm + s.bodies[1].gm, State{s.bodies[1].pos - s.bodies[0].pos, s.bodies[1].vel - s.bodies[0].vel});
  ASSERT_TRUE(orbit.ok());
  const double span = 0.4 * orbit.value().period();
  struct Case {
    Method method;
    int order;
    std::int64_t steps;  // where the error is well above its rounding
  };
  for (const Case c : {Case{Method::semi_implicit, 1, 2000}, Case{Method::leapfrog, 2, 2000}, Case{Method::rk4, 4, 100},
                       Case{Method::yoshida4, 4, 100}}) {
    SCOPED_TRACE(static_cast<int>(c.method));
    double errors[2];
    for (int k = 0; k < 2; ++k) {
      const std::int64_t steps = c.steps << k;
      System run_system = s;
      Samples samples;
      run(run_system, {c.method, ForceModel::newtonian, span / static_cast<double>(steps), steps}, {}, samples);
      const Vect3d rel = run_system.bodies[1].pos - run_system.bodies[0].pos;
      errors[k] = (rel - orbit.value().at(span).pos).mag();
    }
    EXPECT_NEAR(std::log2(errors[0] / errors[1]), c.order, 0.2);
  }
}

TEST(SystemRun, SamplesByStepAndByTimeOnTheStepClock) {
  const double dt = 0.1;  // no running sum of it reaches 0.3 as 3·0.1 does
  struct Case {
    Sampling sampling;
    std::int64_t steps;
    std::vector<std::int64_t> sampled;
  };
  const Case cases[] = {
      {{}, 7, {0, 7}},
      {{3, 0}, 10, {0, 3, 6, 9, 10}},
      {{5, 0}, 10, {0, 5, 10}},
      {{0, 0.25}, 10, {0, 3, 5, 8, 10}},  // the first step at or past 0.25, 0.5, 0.75, 1
      {{4, 0.5}, 10, {0, 4, 5, 8, 10}},
      {{0, 0.05}, 3, {0, 1, 2, 3}},  // several multiples within one step: one sample
      {{}, 0, {0}},
  };
  for (const Case& c : cases) {
    System s = four_bodies();
    Samples samples;
    const RunOutcome out = run(s, {Method::leapfrog, ForceModel::newtonian, dt, c.steps}, c.sampling, samples);
    EXPECT_EQ(out.end, RunEnd::finished);
    EXPECT_EQ(out.steps, c.steps);
    EXPECT_EQ(out.force_evaluations, c.steps + 1);  // leapfrog's first force, then one a step
    EXPECT_EQ(samples.steps, c.sampled);
    for (std::size_t k = 0; k < samples.steps.size(); ++k) {
      EXPECT_EQ(bits(samples.times[k]), bits(static_cast<double>(samples.steps[k]) * dt));
    }
  }
}

TEST(SystemRun, EndsOnTheObserversWordACollisionOrANonFiniteState) {
  {
    System s = four_bodies();
    Samples samples;
    samples.stop_after = 4;
    const RunOutcome out = run(s, {Method::rk4, ForceModel::newtonian, 600, 100}, {2, 0}, samples);
    EXPECT_EQ(out.end, RunEnd::stopped);
    EXPECT_EQ(out.steps, 4);
    EXPECT_EQ(out.force_evaluations, 16);
    EXPECT_EQ(bits(s.bodies[2].pos.x), bits(samples.states.back().bodies[2].pos.x));
  }
  {
    // A body meets another in one step, exactly, each too light to bend the
    // other's path within an ulp: a test particle and a body, and two
    // massive bodies of three (far from the origin, where their pulls are
    // below an ulp too). Named in body order.
    struct Meeting {
      System system;
      std::size_t first;
      std::size_t second;
    };
    const Meeting meetings[] = {
        {{{{"light", 1e-20, {0, 0, 0}, {0, 0, 0}}, {"probe", 0, {2, 0, 0}, {-2, 0, 0}}}}, 0, 1},
        {{{{"far", 1e-20, {1e6 + 100, 0, 0}, {0, 0, 0}},
           {"light", 1e-20, {1e6, 0, 0}, {0, 0, 0}},
           {"heavy", 1e-20, {1e6 + 2, 0, 0}, {-2, 0, 0}}}},
         1,
         2},
    };
    for (const Meeting& m : meetings) {
      System s = m.system;
      Samples samples;
      const RunOutcome out = run(s, {Method::semi_implicit, ForceModel::newtonian, 1, 10}, {1, 0}, samples);
      EXPECT_EQ(out.end, RunEnd::collision) << m.system.bodies.size();
      EXPECT_EQ(out.steps, 1);
      EXPECT_EQ(out.first, m.first);
      EXPECT_EQ(out.second, m.second);
      EXPECT_EQ(samples.steps, (std::vector<std::int64_t>{0, 1}));
    }
  }
  {
    // A pull that overflows: the velocity is infinite after the first kick,
    // and the position too where the drift follows it (explicit Euler's
    // drift comes first).
    for (const Method method : {Method::semi_implicit, Method::explicit_euler}) {
      System s{{{"a", 1e300, {0, 0, 0}, {0, 0, 0}}, {"b", 1e300, {1e-10, 0, 0}, {0, 0, 0}}}};
      Samples samples;
      const RunOutcome out = run(s, {method, ForceModel::newtonian, 1, 10}, {}, samples);
      EXPECT_EQ(out.end, RunEnd::not_finite);
      EXPECT_EQ(out.steps, 1);
      EXPECT_EQ(out.first, 0U);
      EXPECT_EQ(s.bodies[0].pos.finite(), method == Method::explicit_euler);
    }
  }
  Samples samples;
  System s = four_bodies();
  EXPECT_THROW(run(s, {Method::leapfrog, ForceModel::newtonian, 0, 1}, {}, samples), std::invalid_argument);
  EXPECT_THROW(run(s, {Method::leapfrog, ForceModel::newtonian, test::nan, 1}, {}, samples), std::invalid_argument);
  EXPECT_THROW(run(s, {Method::leapfrog, ForceModel::newtonian, 1, -1}, {}, samples), std::invalid_argument);
  s.bodies[0].pos = s.bodies[1].pos;
  EXPECT_THROW(run(s, {Method::leapfrog, ForceModel::newtonian, 1, 1}, {}, samples), std::invalid_argument);
  EXPECT_TRUE(samples.steps.empty());
}

// A force that needs the velocities is taken by the methods whose every
// force evaluation sees the step's own velocity, and refused by the others.
struct NeedsVelocities {
  static constexpr bool needs_velocities = true;
};
static_assert(detail::takes_force<Method::semi_implicit, NeedsVelocities>);
static_assert(detail::takes_force<Method::explicit_euler, NeedsVelocities>);
static_assert(detail::takes_force<Method::rk4, NeedsVelocities>);
static_assert(!detail::takes_force<Method::leapfrog, NeedsVelocities>);
static_assert(!detail::takes_force<Method::yoshida4, NeedsVelocities>);
static_assert(detail::takes_force<Method::yoshida4, detail::NewtonianGravity<native_power>>);

}  // namespace
}  // namespace helioloop

namespace helioloop {
namespace {

// A force that needs the velocities and takes the leads: the driver hands
// it each evaluation's lead in seconds before the first step.
struct LeadTaker {
  static constexpr bool needs_velocities = true;
  static constexpr bool takes_leads = true;
  std::vector<double> leads;
  int calls = 0;
  void set_leads(std::span<const double> seconds) { leads.assign(seconds.begin(), seconds.end()); }
  [[nodiscard]] static constexpr double kick_factor(double h) { return h; }
  bool operator()(const detail::Field& /*pos*/, const detail::Field& /*vel*/, detail::Field& g, int /*slot*/) {
    ++calls;
    for (std::size_t i = 0; i < g.size(); ++i) {
      g[i] = {0, 0, 0};
    }
    return true;
  }
  [[nodiscard]] static constexpr std::size_t first() { return 0; }
  [[nodiscard]] static constexpr std::size_t second() { return 0; }
};
static_assert(detail::takes_force<Method::yoshida4, LeadTaker>);

TEST(SystemForces, AVelocityForceTakesTheKickDriftMethodsLeads) {
  System s = four_bodies();
  Samples samples;
  LeadTaker force;
  const RunOutcome out =
      detail::run_fixed<Method::yoshida4>(s, force, {Method::yoshida4, ForceModel::newtonian, 10, 2}, {}, samples);
  EXPECT_EQ(out.force_evaluations, 7);
  EXPECT_EQ(force.calls, 7);
  ASSERT_EQ(force.leads.size(), 3U);
  EXPECT_EQ(force.leads[0], detail::yoshida::w1 / 2 * 10);
  EXPECT_EQ(force.leads[1], detail::yoshida::w0 / 2 * 10);
  EXPECT_EQ(force.leads[2], detail::yoshida::w1 / 2 * 10);
  LeadTaker leapfrog;
  detail::run_fixed<Method::leapfrog>(s, leapfrog, {Method::leapfrog, ForceModel::newtonian, 10, 1}, {}, samples);
  EXPECT_EQ(leapfrog.leads, std::vector<double>{5});
}

}  // namespace
}  // namespace helioloop
