#include <gtest/gtest.h>

#include <iostream>

#include "dynamics/system_run.hpp"
#include "dynamics/wisdom_holman.hpp"
#include "methods_energy.hpp"
#include "outer_planets.hpp"

namespace helioloop {
namespace {

namespace op = support::outer_planets;

// The outer planets at 40 days a step over 100,000 years: the map's largest
// energy error at most 1/100 of the leapfrog's, and bounded, growing by at
// most 2 from the first 10,000 years to the whole run.
TEST(WisdomHolmanLong, OuterPlanetsOverAHundredThousandYears) {
  constexpr double day = 86400;
  constexpr double julian_year = 365.25 * day;
  const std::int64_t steps = static_cast<std::int64_t>(1e5 * julian_year / (40 * day));
  const Sampling every_year{0, julian_year};
  System map_system = op::system();
  test::EnergyWatch map;
  ASSERT_EQ(run(map_system, WisdomHolmanRun{40 * day, steps}, every_year, map).end, RunEnd::finished);
  System leap_system = op::system();
  test::EnergyWatch leap;
  run(leap_system, FixedStepRun{Method::leapfrog, ForceModel::newtonian, 40 * day, steps}, every_year, leap);
  EXPECT_LE(map.worst, leap.worst / 100) << map.worst << " vs " << leap.worst;
  EXPECT_LE(map.worst, 2 * map.largest_until(1e4 * julian_year));
  std::cout << "largest energy error over 10^5 years: map " << map.worst
            << " (over 10^4: " << map.largest_until(1e4 * julian_year) << "), leapfrog " << leap.worst << '\n';
}

}  // namespace
}  // namespace helioloop
