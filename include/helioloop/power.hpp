#pragma once

// The correctly rounded x^-1.5, compiled inside the library: the caller's
// flags cannot change its bits.

#include <cstddef>

namespace helioloop::api {

// x^-1.5 correctly rounded to nearest, with C's pow(x, -1.5) for the
// special arguments (±0, negative, infinite, NaN).
double inverse_three_halves(double x);

// The same for each of x[0..n), into out[0..n) (which may be x itself).
void inverse_three_halves(const double* x, double* out, std::size_t n);

}  // namespace helioloop::api
