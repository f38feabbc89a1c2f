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

// `steps` fourth-order Yoshida steps of length dt, w1 and w0 its weights:
// the velocity kicked by w1/2, (w0 + w1)/2, (w0 + w1)/2 and w1/2 of dt,
// between the drifts of w1, w0 and w1, the forces taken after each drift
// (the last ones serve the next step's first kick). acc holds 3·n doubles.
void advance_yoshida4(Bodies b, double* acc, double dt, long steps, double w1, double w0);

// Σ ½·gm·v² − Σ_{i<j} gm_i·gm_j/r_ij.
double energy(Bodies b);

}  // namespace helioloop::plain
