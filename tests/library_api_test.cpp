// The installed interface over the physics: the same bits as the library's
// own runs and power, its enumerations the commands' names, its refusals
// exceptions carrying the physics' texts.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "dynamics/system_run.hpp"
#include "helioloop/helioloop.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop {
namespace {

// The tests below rely on this order: index 1 is the earth, index 2 the moon, and index 3 is past
// the end. The moon's velocity of 10 along z keeps the motion out of one plane, so the comparison
// of z components has something to compare.
api::System three_bodies() {
  return {{{"sun", 1.32712440018e20, {0, 0, 0}, {0, 0, 0}},
           {"earth", 3.986004418e14, {1.496e11, 0, 0}, {0, 29780, 0}},
           {"moon", 4.9048695e12, {1.496e11 + 3.844e8, 0, 0}, {0, 29780 + 1022, 10}}}};
}

// Copies the public system field by field into the physics' own type. The doubles go over
// unchanged, so two runs made from one start begin with the same bits. A new body field that
// affects the motion has to be copied here too.
System inner(const api::System& s) {
  System out;
  for (const auto& b : s.bodies) {
    out.bodies.push_back({b.name, b.gm, {b.pos.x, b.pos.y, b.pos.z}, {b.vel.x, b.vel.y, b.vel.z}});
  }
  return out;
}

// Answers true to each sample, so the inner run is never asked to stop early. The counts that the
// test compares come from the run's outcome, not from here.
struct Count final : SystemObserver {
  bool sample(std::int64_t, double, const System&) override { return true; }
};

TEST(LibraryApi, RunsAreTheLibrarysOwnBitForBit) {
  for (const auto method :
       {api::Method::semi_implicit, api::Method::leapfrog, api::Method::rk4, api::Method::yoshida4}) {
    for (const auto force : {api::Force::newtonian, api::Force::relativistic}) {
      // This pair is left out, so seven combinations run: four Newtonian and three relativistic.
      if (force == api::Force::relativistic && method == api::Method::semi_implicit) {
        continue;
      }
      api::System mine = three_bodies();
      // Has to be copied before the run below, because api::run advances mine in place.
      System theirs = inner(mine);
      const api::RunOutcome o = api::run(mine, {method, force, 3600, 500});
      Count count;
      // The cast passes the method on by its number, so both enumerations must give the same
      // number to the same method. The force is chosen by name and does not depend on numbering.
      const RunOutcome p =
          run(theirs,
              {static_cast<Method>(method),
               force == api::Force::relativistic ? ForceModel::relativistic : ForceModel::newtonian, 3600, 500},
              {}, count);
      EXPECT_EQ(o.steps, p.steps);
      EXPECT_EQ(o.force_evaluations, p.force_evaluations);
      for (std::size_t i = 0; i < 3; ++i) {
        const auto& a = mine.bodies[i];
        const auto& b = theirs.bodies[i];
        for (const auto& [x, y] : {std::pair{a.pos.x, b.pos.x},
                                   {a.pos.y, b.pos.y},
                                   {a.pos.z, b.pos.z},
                                   {a.vel.x, b.vel.x},
                                   {a.vel.y, b.vel.y},
                                   {a.vel.z, b.vel.z}}) {
          // The bits are compared, not the values: == would take 0.0 and -0.0 for equal, and would
          // find a NaN different from itself.
          EXPECT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y))
              << api::name_of(method) << " body " << i;
        }
      }
    }
  }
}

TEST(LibraryApi, TheObserverSeesTheSamplesAndStopsTheRun) {
  struct Stop final : api::Observer {
    std::vector<std::int64_t> steps;
    bool sample(std::int64_t step, double time, const api::System& s) override {
      steps.push_back(step);
      // Exact equality holds because the step times 60 is a small whole number, which a double
      // represents without rounding.
      EXPECT_EQ(time, static_cast<double>(step) * 60);
      EXPECT_EQ(s.bodies.size(), 3U);
      // With a sample every 10 steps this gives true at 0 and 10 and false at 20, so the run ends
      // there, well short of its 100 steps. The sample that asks for the stop is itself recorded.
      return step < 20;
    }
  } stop;
  api::System s = three_bodies();
  const auto o = api::run(s, {api::Method::leapfrog, api::Force::newtonian, 60, 100}, {.every_steps = 10}, stop);
  EXPECT_EQ(o.end, api::RunEnd::stopped);
  EXPECT_EQ(stop.steps, (std::vector<std::int64_t>{0, 10, 20}));
}

TEST(LibraryApi, RefusalsAreExceptionsWithThePhysicsTexts) {
  api::System s = three_bodies();
  EXPECT_THROW(api::run(s, {api::Method::rk4, api::Force::newtonian, 0, 10}), std::invalid_argument);
  EXPECT_THROW(api::run(s, {api::Method::rk4, api::Force::newtonian, 60, -1}), std::invalid_argument);
  // The moon is put exactly on the earth, so their distance is zero. The valid system is no longer
  // in s from here on, which is why later checks call three_bodies() again.
  s.bodies[2].pos = s.bodies[1].pos;
  ASSERT_TRUE(api::fault(s).has_value());
  EXPECT_EQ(*api::fault(s), "bodies 'earth' and 'moon' are at one place");
  try {
    api::run(s, {api::Method::rk4, api::Force::newtonian, 60, 10});
    // Reached only if the run above did not throw.
    ADD_FAILURE() << "a system with two bodies at one place ran";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string{e.what()}, *api::fault(s));
  }
  EXPECT_FALSE(api::fault(three_bodies()).has_value());
  // The bodies have indices 0 to 2, so 3 is the first that names none.
  EXPECT_THROW(api::heliocentric(three_bodies(), 3), std::invalid_argument);
  // Unbound: the exact orbit takes elliptic starts only, and says so.
  EXPECT_THROW(api::KeplerOrbit(1.32712440018e20, {{1.496e11, 0, 0}, {0, 60000, 0}}), std::invalid_argument);
  // At zero distance from the centre the elements come back as NaN, with no exception.
  EXPECT_TRUE(std::isnan(api::elements_of(1.32712440018e20, {{0, 0, 0}, {1, 0, 0}}).a));
}

TEST(LibraryApi, TheExactOrbitComesBackToItsStartAfterAPeriod) {
  // The velocity is at right angles to the radius and below the circular speed there, about 29539,
  // so the orbit starts at its farthest point.
  const api::State start{{1.521e11, 0, 0}, {0, 29291.245568309667, 0}};
  const api::KeplerOrbit orbit{1.32712440018e20, start};
  const api::State later = orbit.at(orbit.period());
  // Doubles near 1.5e11 are about 3e-5 apart, so the tolerance of 1e-4 allows only some three
  // steps of rounding.
  EXPECT_NEAR(later.pos.x, start.pos.x, 1e-4);
  EXPECT_NEAR(later.pos.y, 0, 1e-4);
  const api::Elements e = api::elements_of(1.32712440018e20, start);
  EXPECT_EQ(e.period, orbit.period());
}

TEST(LibraryApi, MethodsAreNamedAsTheCommandsNameThem) {
  for (const auto m : {api::Method::semi_implicit, api::Method::explicit_euler, api::Method::leapfrog, api::Method::rk4,
                       api::Method::yoshida4}) {
    // An unknown name gives an empty optional, which never equals m, so a method missing from the
    // lookup fails here too.
    EXPECT_EQ(api::method_named(api::name_of(m)), m);
  }
  EXPECT_EQ(api::name_of(api::Method::yoshida4), "yoshida4");
  EXPECT_FALSE(api::method_named("euler").has_value());
}

TEST(LibraryApi, ThePowerOverAnArrayIsTheExactPower) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937_64 bits{39};
  std::vector<double> x(4096);
  for (auto& v : x) {
    // Clearing the top bit makes the sign positive and leaves the exponent random, so the values
    // range from subnormal to huge and can include NaN.
    v = std::bit_cast<double>(bits() & 0x7fffffffffffffffULL);
  }
  // Zero, infinity and a negative number are put in by hand, since the random bits are unlikely to
  // give the first two and the mask rules out the third.
  x[0] = 0;
  x[1] = std::numeric_limits<double>::infinity();
  x[2] = -4;
  std::vector<double> y(x.size());
  api::inverse_three_halves(x.data(), y.data(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double expected = inverse_three_halves<Power::exact_dekker>(x[i]);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(y[i]), std::bit_cast<std::uint64_t>(expected)) << x[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(api::inverse_three_halves(x[i])), std::bit_cast<std::uint64_t>(y[i]));
  }
  // In place.
  api::inverse_three_halves(x.data(), x.data(), x.size());
  // The inputs have been overwritten by now, so the results are held against y, which the loop
  // above has already checked against the exact power.
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x[i]), std::bit_cast<std::uint64_t>(y[i]));
  }
}

}  // namespace
}  // namespace helioloop
