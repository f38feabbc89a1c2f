// A system's energy and faults cost O(M·(M+T)) for M massive bodies and T
// test particles, not O((M+T)²): the Sun and 400,000 test particles take
// milliseconds, where every pair would take minutes, past the test's
// timeout (the pairs of two test particles are 8·10¹⁰).

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "dynamics/system.hpp"

namespace helioloop {
namespace {

TEST(SystemCost, TestParticlesArePairedWithTheMassiveBodiesAlone) {
  constexpr std::size_t particles = 400'000;
  System s;
  s.bodies.reserve(particles + 2);
  s.bodies.push_back({"sun", 1.32712440018e20, {0, 0, 0}, {0, 0, 0}});
  for (std::size_t k = 0; k < particles; ++k) {
    const double a = static_cast<double>(k) * 1e-3;
    s.bodies.push_back({"p", 0, {1.5e11 * std::cos(a), 1.5e11 * std::sin(a), static_cast<double>(k)}, {0, 3e4, 0}});
  }
  s.bodies.push_back({"jupiter", 1.26686534e17, {7.8e11, 0, 0}, {0, 1.3e4, 0}});
  EXPECT_FALSE(fault(s).has_value());
  EXPECT_TRUE(std::isfinite(energy(s)));
}

}  // namespace
}  // namespace helioloop
