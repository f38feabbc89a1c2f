#include "dynamics/wide_range.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "dynamics/orbit.hpp"

namespace helioloop {

namespace {

// f·2^e with f = 0 or 0.5 <= |f| < 1, each operation rounded once in f and
// exact in e: the range of e is that of an int, far beyond a double's.
// Every scaling is by a power of two, so every target gives the same bits.
struct Scaled {
  double f;
  long e;

  static Scaled of(double v) {
    int e = 0;
    const double f = std::frexp(v, &e);
    return {f, e};
  }
  [[nodiscard]] static Scaled normal(double f, long e) {
    int k = 0;
    const double g = std::frexp(f, &k);
    return {g, g == 0 ? 0 : e + k};
  }
  [[nodiscard]] double value() const {
    // Past ±2^11 of exponent the result is 0 or inf either way.
    return std::ldexp(f, static_cast<int>(std::clamp(e, -4096L, 4096L)));
  }
};

Scaled operator*(Scaled a, Scaled b) { return Scaled::normal(a.f * b.f, a.e + b.e); }
Scaled operator/(Scaled a, Scaled b) { return Scaled::normal(a.f / b.f, a.e - b.e); }

Scaled operator+(Scaled a, Scaled b) {
  if (a.f == 0) {
    return b;
  }
  if (b.f == 0) {
    return a;
  }
  const long e = std::max(a.e, b.e);
  const auto shifted = [e](Scaled s) { return std::ldexp(s.f, static_cast<int>(std::max(s.e - e, -2000L))); };
  return Scaled::normal(shifted(a) + shifted(b), e);
}

Scaled root(Scaled a) {
  // An even exponent, so that it halves exactly.
  const bool odd = (a.e % 2) != 0;
  return Scaled::normal(std::sqrt(odd ? a.f * 2 : a.f), (odd ? a.e - 1 : a.e) / 2);
}

}  // namespace

double wide_magnitude(const Vect3d& v) {
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) {
    return NAN;
  }
  if (largest == 0 || std::isinf(largest)) {
    return largest;
  }
  // The largest component brought to [0.5, 1): the others' squares lost
  // below it are below its rounding.
  const int k = std::ilogb(largest) + 1;
  const Vect3d scaled{std::ldexp(v.x, -k), std::ldexp(v.y, -k), std::ldexp(v.z, -k)};
  return std::ldexp(std::sqrt(scaled.sumsq()), k);
}

double wide_energy(double r, double v, double m, double central_mass) {
  const Scaled mass = Scaled::of(m);
  const Scaled speed = Scaled::of(v);
  const Scaled kinetic = ((speed * mass) * speed) * Scaled{0.5, 0};
  const Scaled potential = ((Scaled::of(-G) * mass) * Scaled::of(central_mass)) / Scaled::of(r);
  return (potential + kinetic).value();
}

double wide_apsis_speed(double g, double m, double a, double p) {
  const Scaled aphelion = Scaled::of(a);
  const Scaled perihelion = Scaled::of(p);
  const Scaled square =
      (((Scaled{0.5, 2} * Scaled::of(g)) * Scaled::of(m)) * perihelion) / (aphelion * (aphelion + perihelion));
  return root(square).value();
}

}  // namespace helioloop
