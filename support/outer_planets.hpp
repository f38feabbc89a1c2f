#pragma once

// The n-body benchmark problem of the language benchmark game: the Sun and
// the four giant planets, in its own units (the astronomical unit, a year of
// 365.24 days, G = 1 with the Sun's GM 4π²), as an SI system, and its
// energy converted back. Semi-implicit Euler at 0.01 year a step gives the
// published energies −0.169075164 at the start, −0.169087605 after 1,000
// steps, −0.169083134 after 5,000,000 and −0.169059907 after 50,000,000.

#include <numbers>

#include "dynamics/system.hpp"

namespace helioloop::support::outer_planets {

// The problem's length unit in m: the astronomical unit (IAU 2012 B2, exact).
inline constexpr double au = 149597870700;
// Its time unit in s: the year of 365.24 days of 86400 s.
inline constexpr double days_per_year = 365.24;
inline constexpr double year = days_per_year * 86400;
// Its GM unit in m³/s² (AU³/year²), with G = 1.
inline constexpr double gm_unit = ((au * au) * au) / (year * year);
// Its energy unit G·E in m⁵/s⁴ (AU⁵/year⁴): the problem's energy is G·E
// over this.
inline constexpr double energy_unit = ((gm_unit * au) * au) / (year * year);

// The Sun's GM in the problem's units.
inline constexpr double sun_gm = 4 * std::numbers::pi * std::numbers::pi;

// A planet as the problem gives it: position in AU, velocity in AU/day,
// mass in the Sun's.
struct Planet {
  const char* name;
  double x, y, z;
  double vx, vy, vz;
  double mass;
};

inline constexpr Planet planets[] = {
    {"jupiter", 4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01, 1.66007664274403694e-03,
     7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04},
    {"saturn", 8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01, -2.76742510726862411e-03,
     4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04},
    {"uranus", 1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01, 2.96460137564761618e-03,
     2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05},
    {"neptune", 1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01, 2.68067772490389322e-03,
     1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05},
};

// The Sun at the origin, moving so that the total momentum is zero, and the
// planets, in SI.
inline System system() {
  constexpr double speed_unit = au / year;  // m/s per AU/year
  System s{{{"sun", sun_gm * gm_unit, {0, 0, 0}, {0, 0, 0}}}};
  Vect3d momentum{0, 0, 0};  // Σ gm·v, in the problem's units
  for (const Planet& p : planets) {
    const double gm = p.mass * sun_gm;
    const Vect3d vel = Vect3d{p.vx, p.vy, p.vz} * days_per_year;
    momentum += vel * gm;
    s.bodies.push_back({p.name, gm * gm_unit, Vect3d{p.x, p.y, p.z} * au, vel * speed_unit});
  }
  s.bodies[0].vel = momentum * (-speed_unit / sun_gm);
  return s;
}

// The step, 0.01 year, in s.
inline constexpr double step = 0.01 * year;

// The system's energy in the problem's units.
inline double problem_energy(const System& s) { return energy(s) / energy_unit; }

}  // namespace helioloop::support::outer_planets
