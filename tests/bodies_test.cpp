/*
 * Checks the table of known bodies and the starts made from it, following a name to its apsides,
 * from these to a state at aphelion, and from that state to its Kepler orbit. The Earth's entry is
 * held to the default run's constants bit for bit, the others to published eccentricities within a
 * tolerance. Lookups and starts hand back a checked result, which holds either a value or an error
 * text, so the tests ask ok() before they rely on either. The refusals are compared by their
 * wording, so a change to a message needs the same change here.
 */
#include "dynamics/bodies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dynamics/orbit.hpp"
#include "dynamics/starts.hpp"
#include "kepler/elements.hpp"
#include "kepler/kepler.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;

// Equal bits, not nearness: a start computed with its products in another order could differ in
// the last place, and a run from it would no longer be the default run.
TEST(Bodies, EarthIsTheDefaultStartBitForBit) {
  const auto earth = body_named("earth");
  ASSERT_TRUE(earth.ok());
  EXPECT_EQ(bits(earth.value().mass), bits(earthmass));
  const auto s = start_from_apsides(G, sunmass, earth.value().aphelion, earth.value().perihelion);
  ASSERT_TRUE(s.ok()) << s.error();
  const State& x = s.value();
  // At aphelion on the x axis, moving along +y. The zeros are compared by their bits too, so a -0
  // would fail.
  const double want[] = {eah, 0, 0, 0, aphelion_speed, 0};
  const double got[] = {x.pos.x, x.pos.y, x.pos.z, x.vel.x, x.vel.y, x.vel.z};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bits(got[i]), bits(want[i])) << i;
  }
}

// Each body's figures against its published eccentricity (a typo in an
// apsis moves it), and its start's orbit: the table's apsides half a period
// apart.
TEST(Bodies, TableMatchesPublishedEccentricities) {
  // The rows stand in the table's own order, since the loop pairs the two by index.
  struct Known {
    const char* name;
    double e;
  };
  const Known known[] = {{"mercury", 0.2056}, {"venus", 0.0068},   {"earth", 0.0167},
                         {"mars", 0.0934},    {"jupiter", 0.0489}, {"saturn", 0.0565},
                         {"uranus", 0.0457},  {"neptune", 0.0113}, {"halley", 0.9679221}};
  // An ASSERT, because the loop runs over the known rows and would index past a shorter table.
  ASSERT_EQ(bodies().size(), std::size(known));
  for (std::size_t i = 0; i < std::size(known); ++i) {
    const KnownBody& b = bodies()[i];
    EXPECT_EQ(b.name, known[i].name);
    EXPECT_EQ(body_named(b.name).value().name, b.name);
    EXPECT_GT(b.mass, 0);
    // For the Earth, (1.521e11 - 1.47095e11) / (1.521e11 + 1.47095e11) = 0.01673, against the
    // published 0.0167.
    const double e = (b.aphelion - b.perihelion) / (b.aphelion + b.perihelion);
    // The tolerance is absolute. On a nearly circular orbit an apsis wrong by 2% moves e by about
    // 0.01, more than is allowed here.
    EXPECT_NEAR(e, known[i].e, 0.006) << b.name;
    const State s = start_from_apsides(G, sunmass, b.aphelion, b.perihelion).value();
    const Elements el = elements_of(G * sunmass, s);
    // Much tighter than the check above, as both sides come from the same apsides and differ by
    // rounding alone.
    EXPECT_NEAR(el.e, e, 1e-14) << b.name;
    const KeplerOrbit k = KeplerOrbit::from_start(G * sunmass, s).value();
    // The start is at aphelion, so half a period later the body is at perihelion. The ratio lets
    // one tolerance serve orbits of very different size.
    EXPECT_NEAR(k.at(k.period() / 2).pos.mag() / b.perihelion, 1, 1e-14) << b.name;
  }
}

// The error lists the names in the table's order, so a body added there changes this text. The
// match is exact: another case or an empty name finds nothing.
TEST(Bodies, UnknownNameListsTheKnownOnes) {
  const auto pluto = body_named("pluto");
  ASSERT_FALSE(pluto.ok());
  EXPECT_EQ(pluto.error(),
            "no body is named \"pluto\" (known: mercury, venus, earth, mars, jupiter, saturn, uranus, neptune, "
            "halley)");
  EXPECT_FALSE(body_named("Earth").ok());
  EXPECT_FALSE(body_named("").ok());
}

TEST(Starts, FromAxisAndEccentricity) {
  // The inverse of the apsides: a(1 + e) gives back the aphelion and a(1 - e) the perihelion, up
  // to rounding, hence the tolerance of a few units in the last place rather than equal bits.
  const double a = (eah + eph) / 2;
  const double e = (eah - eph) / (eah + eph);
  const State s = start_from_axis(G, sunmass, a, e).value();
  EXPECT_NEAR(s.pos.x / eah, 1, 1e-15);
  EXPECT_NEAR(s.vel.y / aphelion_speed, 1, 1e-15);
  EXPECT_EQ(s.pos.y, 0);
  EXPECT_EQ(s.vel.x, 0);
  // e = 0: a circle, at the circular speed.
  const State c = start_from_axis(G, sunmass, 1e11, 0).value();
  EXPECT_NEAR(c.vel.y / std::sqrt(G * sunmass / 1e11), 1, 1e-15);
}

TEST(Starts, RefusalsNameTheFigure) {
  const double nan = test::nan;
  const double inf = test::inf;
  // The result of a call that must be refused, and the words its error must begin with.
  struct Case {
    Checked<State> got;
    const char* says;
  };
  // Some cases fail only once a figure is derived: 1.7e308 times 1.5 exceeds the largest double,
  // about 1.8e308, and 1e-323 times 0.1 rounds to 0. Negative zero is refused like zero, as a
  // perihelion and as a velocity.
  const Case cases[] = {
      {start_from_apsides(0, sunmass, eah, eph),
       "the gravitational constant 0 m^3/(kg s^2) is not a positive finite number"},
      {start_from_apsides(G, -1, eah, eph), "the central mass -1 kg is not a positive finite number"},
      {start_from_apsides(G, inf, eah, eph), "the central mass inf kg is not a positive finite number"},
      {start_from_apsides(G, sunmass, nan, eph), "the aphelion nan m is not a positive finite number"},
      {start_from_apsides(G, sunmass, eah, 0), "the perihelion 0 m is not a positive finite number"},
      {start_from_apsides(G, sunmass, eah, -0.0), "the perihelion -0 m is not a positive finite number"},
      {start_from_apsides(G, sunmass, eph, eah), "the perihelion 1.521e+11 m lies above the aphelion 1.47095e+11 m"},
      // The speed itself, about 1e-440 m/s, below a double; its square's
      // terms overflowing on the way is no refusal (below).
      {start_from_apsides(G, sunmass, 1e300, 1e-300),
       "the speed at aphelion, 0 m/s, is below the smallest positive double"},
      {start_from_apsides(G, 1e308, 5e-324, 5e-324), "the speed at aphelion, inf m/s, is beyond the range of a double"},
      {start_from_axis(G, sunmass, 1e11, 1), "the eccentricity 1 is not in [0, 1)"},
      {start_from_axis(G, sunmass, 1e11, 1.5), "the eccentricity 1.5 is not in [0, 1)"},
      {start_from_axis(G, sunmass, 1e11, -0.1), "the eccentricity -0.1 is not in [0, 1)"},
      {start_from_axis(G, sunmass, 1e11, nan), "the eccentricity nan is not in [0, 1)"},
      {start_from_axis(G, sunmass, -5, 0.5), "the semi-major axis -5 m is not a positive finite number"},
      {start_from_axis(G, sunmass, inf, 0.5), "the semi-major axis inf m is not a positive finite number"},
      {start_from_axis(G, sunmass, 1.7e308, 0.5), "the aphelion a(1 + e) is beyond the range of a double"},
      {start_from_axis(G, sunmass, 1e-323, 0.9), "the perihelion a(1 - e) is below the smallest positive double"},
      {checked_start({{0, 0, 0}, {1, 0, 0}}), "the start is at the central body (its position is zero)"},
      {checked_start({{1, 0, 0}, {0, -0.0, 0}}), "the start's velocity is zero"},
      {checked_start({{1, nan, 0}, {0, 1, 0}}), "the start's position is not finite"},
      {checked_start({{1, 0, 0}, {0, 1, -inf}}), "the start's velocity is not finite"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.got.ok()) << c.says;
    // Only the beginning is compared, so a message may go on after these words; one that is
    // shorter fails.
    EXPECT_EQ(c.got.error().substr(0, std::string{c.says}.size()), c.says);
  }
  // The accepted counterpart of the refusals above, with a velocity that points out of the x-y
  // plane.
  EXPECT_TRUE(checked_start({{1, 0, 0}, {0, 0, 1}}).ok());
  // 2GMp and a(a + p) both overflow; the speed, 1.15e-140 m/s, does not.
  const Checked<State> far = start_from_apsides(G, sunmass, 1e300, 1e300);
  ASSERT_TRUE(far.ok()) << far.error();
  // The tolerance is scaled by the speed itself. A bare 1e-14 would dwarf a speed of 1e-140 and
  // let even 0 pass.
  EXPECT_NEAR(far.value().vel.y, std::sqrt(G * sunmass / 1e300), 1e-14 * 1.15e-140);
  // The caller's label opens the message, so the same check can serve different masses; an
  // accepted mass comes back with its bits unchanged.
  EXPECT_EQ(checked_mass("the body's mass", 0).error(), "the body's mass 0 kg is not a positive finite number");
  EXPECT_EQ(bits(checked_mass("the body's mass", earthmass).value()), bits(earthmass));
}

}  // namespace
}  // namespace helioloop
