#pragma once

// The n-body problem as a plain C loop, the yardstick of the engine's
// speed: bodies as arrays of doubles, each pair's 1/(d²·√d²) (one square
// root and one division, not correctly rounded), the kick folded into the
// pair loop, then the drift. Compiled -O3 -march=native
// (bench/CMakeLists.txt), in whatever units the bodies come in.

#include <cstddef>

namespace helioloop::plain {

struct Bodies {
  std::size_t n;
  double* x;
  double* y;
  double* z;
  double* vx;
  double* vy;
  double* vz;
  const double* gm;
};

// `steps` semi-implicit steps of length dt.
void advance(Bodies b, double dt, long steps);

// Σ ½·gm·v² − Σ_{i<j} gm_i·gm_j/r_ij.
double energy(Bodies b);

}  // namespace helioloop::plain
