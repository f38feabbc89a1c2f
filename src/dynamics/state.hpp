#pragma once

#include "dynamics/vect3d.hpp"

namespace helioloop {

// Where the orbiting body is and how it moves, relative to the central body
// fixed at the origin: the start of a run, or the exact orbit at some time.
struct State {
  Vect3d pos;  // m
  Vect3d vel;  // m/s
};

}  // namespace helioloop
