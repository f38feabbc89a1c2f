#pragma once

// Figures of a state formed so that no square, product or sum leaves a
// double's range on the way where the figure itself lies in it. Slower than
// the run's own arithmetic and rounded differently in the last bits: for the
// rare state whose ordinary figure overflowed or underflowed, never for the
// run's loop.

#include "dynamics/vect3d.hpp"

namespace helioloop {

// |v|: +inf only where the length itself is beyond a double, 0 only for
// the zero vector; NaN where a component is NaN.
double wide_magnitude(const Vect3d& v);

// The orbital energy m·v²/2 − G·M·m/r (J) of a body of mass m (kg) at r (m)
// moving at v (m/s) around a central mass M (kg): ±inf only where the
// energy itself is beyond a double.
double wide_energy(double r, double v, double m, double central_mass);

// Vis-viva at an apsis, √(2·g·m·p / (a·(a + p))) (m/s), as eov gives it but
// with no intermediate overflow or underflow.
double wide_apsis_speed(double g, double m, double a, double p);

}  // namespace helioloop
