#pragma once

// Many bodies under their mutual gravity: plain data, and the views and
// invariants, each computed inside the library.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace helioloop::api {

// A position (m) or a velocity (m/s): data only; the library does the
// arithmetic.
struct Vector {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct Body {
  std::string name;
  double gm = 0;  // m³/s², G·m; 0 for a test particle, which feels the others and pulls none
  Vector pos;     // m, in one inertial frame
  Vector vel;     // m/s, in the same frame
};

struct System {
  std::vector<Body> bodies;
};

// Relative to the massive bodies' barycentre (GM-weighted, in body order).
System barycentric(const System& system);

// Relative to the body `centre`, which then sits at rest at the origin.
System heliocentric(const System& system, std::size_t centre = 0);

// G·E in m⁵/s⁴, Newtonian.
double energy(const System& system);

// G·E of the first post-Newtonian (Einstein–Infeld–Hoffmann) energy, m⁵/s⁴.
double relativistic_energy(const System& system);

// G·L in m⁵/s².
Vector angular_momentum(const System& system);

// What makes the system unfit to run, in one line naming the bodies
// ("bodies 'sun' and 'earth' are at one place"), or nothing.
std::optional<std::string> fault(const System& system);

}  // namespace helioloop::api
