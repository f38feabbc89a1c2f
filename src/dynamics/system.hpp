#pragma once

// Many bodies under their mutual gravity: what a system is, its views
// (barycentric, about one body, Jacobi) and its invariants.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dynamics/vect3d.hpp"

namespace helioloop {

struct Body {
  std::string name;
  double gm;   // m³/s², G·m; 0 for a test particle, which feels the others and pulls none
  Vect3d pos;  // m, in one inertial frame
  Vect3d vel;  // m/s, in the same frame
};

struct System {
  std::vector<Body> bodies;
};

// The system relative to the massive bodies' barycentre (the GM-weighted
// mean, summed in body order): its positions and velocities less the
// barycentre's. Needs a massive body.
System barycentric(const System& system);

// The system relative to the body `centre`: that body then sits at rest at
// the origin.
System heliocentric(const System& system, std::size_t centre = 0);

// Jacobi coordinates, the centre being bodies[0]: pos[0] and vel[0] are the
// barycentre's, pos[k] and vel[k] (k ≥ 1) body k's relative to the
// barycentre of bodies 0..k−1, whose GM is interior_gm[k − 1] (interior_gm[k]
// that of bodies 0..k, summed in body order). Needs bodies[0] massive.
struct Jacobi {
  std::vector<Vect3d> pos;          // m
  std::vector<Vect3d> vel;          // m/s
  std::vector<double> interior_gm;  // m³/s²
};

Jacobi to_jacobi(const System& system);

// The system whose Jacobi coordinates are `jacobi`, its names and GMs
// those of `like` (the system they were taken from).
System from_jacobi(const Jacobi& jacobi, const System& like);

// G·E in m⁵/s⁴: Σ_i (gm_i·v_i²)·½ in body order, less Σ_{i<j} (gm_i·gm_j)/r_ij
// in pair order (i, then j).
double energy(const System& system);

// G·L in m⁵/s², Σ_i (r_i × v_i)·gm_i in body order.
Vect3d angular_momentum(const System& system);

// What makes a system unfit to run, naming the bodies by index.
struct SystemFault {
  enum class Kind {
    no_bodies,
    no_massive_body,
    negative_gm,  // first
    not_finite,   // first: a GM, position or velocity component
    same_place,   // first and second, of which one massive (test particles may share a place)
  };
  Kind kind;
  std::size_t first = 0;
  std::size_t second = 0;
};

// The system's first fault in that order of kinds, body by body, or none.
std::optional<SystemFault> fault(const System& system);

// The fault in one line, the bodies named: "bodies 'sun' and 'earth' are at one place".
std::string describe(const SystemFault& fault, const System& system);

}  // namespace helioloop
