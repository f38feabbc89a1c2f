// The methods against the exact orbit: each one's order of convergence, and
// which of them keep the energy over many orbits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>

#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "reports/programs.hpp"

namespace helioloop {
namespace {

constexpr double day = 86400;  // s

// Where Kepler's ellipse through the default start puts the body t seconds
// later: the start is its aphelion on +x, the motion along +y.
Vect3d kepler_position(double t) {
  const State start = earth_at_aphelion;
  const double mu = G * sunmass;
  const double r0 = start.pos.mag();
  const double v0 = start.vel.mag();
  const double a = 1 / (2 / r0 - (v0 * v0) / mu);
  const double e = r0 / a - 1;
  const double mean = std::numbers::pi + std::sqrt(mu / (a * a * a)) * t;
  double ecc = mean;
  for (int i = 0; i < 50; ++i) {
    ecc -= (ecc - e * std::sin(ecc) - mean) / (1 - e * std::cos(ecc));
  }
  return {-a * (std::cos(ecc) - e), -a * std::sqrt(1 - e * e) * std::sin(ecc), 0};
}

// The state after the last step of a run that ends at exactly `end`.
State end_state(Method method, double dt, double end) {
  RunSettings settings = programs::simulator;
  settings.method = method;
  settings.dt = dt;
  settings.span = end - dt / 2;
  State last = settings.start;
  double time = 0;
  run_orbit(settings, [&](const StepState& s) {
    last = {s.pos, s.vel};
    time = s.time;
  });
  EXPECT_EQ(time, end);
  return last;
}

double position_error(Method method, double dt, double end) {
  const Vect3d exact = kepler_position(end);
  const Vect3d pos = end_state(method, dt, end).pos;
  const double dx = pos.x - exact.x;
  const double dy = pos.y - exact.y;
  const double dz = pos.z - exact.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A method of order p errs by about C·dt^p at the end of a fixed span:
// halving the step divides the error by 2^p. Each step is small enough for
// the leading term to rule and large enough for the error to stand far
// above the positions' rounding.
TEST(Integrators, HalvingTheStepDividesTheErrorByTwoToTheOrder) {
  struct Case {
    const char* name;
    Method method;
    double dt;  // s, and half of it
    int order;
  };
  const Case cases[] = {
      {"semi-implicit Euler", Method::semi_implicit, 3600, 1},
      {"explicit Euler", Method::explicit_euler, 3600, 1},
      {"leapfrog", Method::leapfrog, 3600, 2},
      {"Yoshida's fourth order", Method::yoshida4, 2 * day, 4},
      {"classical Runge-Kutta", Method::rk4, 2 * day, 4},
  };
  const double end = 64 * day;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double coarse = position_error(c.method, c.dt, end);
    const double fine = position_error(c.method, c.dt / 2, end);
    const double ratio = coarse / fine;
    EXPECT_NEAR(ratio / std::exp2(c.order), 1, 0.05) << coarse << " m, then " << fine << " m";
  }
}

// The largest |E − E0| of a run's first and last `years` of `total`.
struct Deviation {
  double first = 0;
  double last = 0;
};

Deviation energy_deviation(Method method, double dt, int years, int total) {
  RunSettings settings = programs::simulator;
  settings.method = method;
  settings.dt = dt;
  settings.span = total * duration;
  const double e0 = start_energy(settings);
  Deviation d;
  run_orbit(settings, [&](const StepState& s) {
    const double dev = std::fabs((s.e - e0) / e0);
    if (s.time <= years * duration) {
      d.first = std::fmax(d.first, dev);
    } else if (s.time > (total - years) * duration) {
      d.last = std::fmax(d.last, dev);
    }
  });
  return d;
}

// A symplectic method's energy error oscillates within a bound over any
// number of orbits; Runge–Kutta's, like explicit Euler's, grows with them.
TEST(Integrators, SymplecticMethodsBoundTheEnergyErrorWhileRungeKuttaDrifts) {
  constexpr int years = 4;
  constexpr int total = 60;
  for (const Method method : {Method::semi_implicit, Method::leapfrog, Method::yoshida4}) {
    SCOPED_TRACE(static_cast<int>(method));
    const Deviation d = energy_deviation(method, day, years, total);
    EXPECT_LT(d.last, 1.01 * d.first);
  }
  // Its error grows in proportion to the time, 15 times from the first four
  // years to the last four of sixty.
  const Deviation rk4 = energy_deviation(Method::rk4, day, years, total);
  EXPECT_GT(rk4.last, 10 * rk4.first);
}

}  // namespace
}  // namespace helioloop
