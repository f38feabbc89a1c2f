#pragma once

// The exact two-body orbit and a state's osculating elements, computed
// inside the library in double-double arithmetic.

#include <memory>

#include "helioloop/system.hpp"

namespace helioloop::api {

// Where a body is and how it moves relative to a central body at the origin.
struct State {
  Vector pos;  // m
  Vector vel;  // m/s
};

// The exact orbit of one elliptic start around a fixed central body of
// gravitational parameter gm (m³/s²); each component of at(t) within about
// one ulp of the exact state.
class KeplerOrbit {
 public:
  // Throws std::invalid_argument, saying why, for a start that is not
  // elliptic, a non-positive GM or a non-finite figure.
  KeplerOrbit(double gm, const State& start);

  // The state t seconds after the start (before it for t < 0).
  [[nodiscard]] State at(double t) const;

  [[nodiscard]] double period() const;  // s

 private:
  struct Orbit;
  std::shared_ptr<const Orbit> orbit_;
};

struct Elements {
  double a;       // m, semi-major axis: negative for an unbound state
  double e;       // eccentricity
  double argp;    // rad in [0, 2π], argument of perihelion
  double period;  // s: +inf for an unbound state
};

// Each element correctly rounded from the state's invariants; NaN for all
// four at the origin or with a non-finite figure.
Elements elements_of(double gm, const State& state);

}  // namespace helioloop::api
