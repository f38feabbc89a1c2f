// Magnitudes, energies and apsis speeds whose squares or products leave a
// double's range on the way, against the same figures scaled by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dynamics/orbit.hpp"
#include "dynamics/wide_range.hpp"

namespace helioloop {
namespace {

TEST(WideRange, MagnitudesAtEveryScale) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double scale : {1.0, 1e-300, 1e300, 0x1p-1060, 0x1p1000}) {
    SCOPED_TRACE(scale);
    const double length = wide_magnitude({3 * scale, -4 * scale, 0});
    EXPECT_NEAR(length, 5 * scale, 1e-15 * 5 * scale + 0x1p-1074);
  }
  EXPECT_EQ(wide_magnitude({0, 4e-320, 0}), 4e-320);
  EXPECT_EQ(wide_magnitude({0, 0, -0.0}), 0);
  EXPECT_EQ(wide_magnitude({1.5e308, 1.5e308, 0}), inf);
  EXPECT_EQ(wide_magnitude({1, -inf, 0}), inf);
  EXPECT_TRUE(std::isnan(wide_magnitude({1, NAN, 0})));
  // In range, the ordinary figure to an ulp.
  const Vect3d earth{1.521e11, 2.5e9, -3.1e7};
  EXPECT_NEAR(wide_magnitude(earth), earth.mag(), 0x1p-52 * earth.mag());
}

TEST(WideRange, EnergyAndApsisSpeedBeyondTheirTermsRange) {
  // The Earth's start with masses whose products overflow: its energy per
  // kg times the mass.
  const double per_kg = energy(eah, aphelion_speed) / earthmass;
  EXPECT_NEAR(wide_energy(eah, aphelion_speed, 3e299, sunmass), per_kg * 3e299, 1e-14 * std::fabs(per_kg * 3e299));
  EXPECT_NEAR(wide_energy(eah, aphelion_speed, earthmass, sunmass), energy(eah, aphelion_speed),
              1e-15 * std::fabs(energy(eah, aphelion_speed)));
  EXPECT_EQ(wide_energy(eah, aphelion_speed, 1e300, sunmass), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(wide_energy(1e200, 0, earthmass, sunmass), (-G * earthmass) * (sunmass / 1e200));

  EXPECT_NEAR(wide_apsis_speed(G, sunmass, eah, eph), aphelion_speed, 1e-15 * aphelion_speed);
  // √(2GM·p/(a(a + p))) with a(a + p) = 1e600: √(2GM·1e11)/1e300.
  const double far = std::sqrt(2 * G * sunmass * 1e11) / 1e300;
  EXPECT_NEAR(wide_apsis_speed(G, sunmass, 1e300, 1e11), far, 1e-14 * far);
  EXPECT_EQ(wide_apsis_speed(G, sunmass, 1e300, 1e-300), 0);
}

}  // namespace
}  // namespace helioloop
