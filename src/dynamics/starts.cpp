/*
 * Turns orbit figures, or a state the caller supplies, into a checked start or a failure whose
 * text names the offending figure. The axis form reduces to two apsides and hands them to the
 * apsis form, which derives the speed at aphelion. Checks run in sequence and the first to fail
 * returns, so later steps can rely on earlier ones.
 */
#include "dynamics/starts.hpp"

#include <cmath>
#include <string>

#include "dynamics/orbit.hpp"
#include "dynamics/wide_range.hpp"

namespace helioloop {

namespace {

// NaN is refused too, by isfinite.
bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

std::string not_positive(std::string_view what, double v, std::string_view unit) {
  return std::string{what} + " " + shortest(v) + " " + std::string{unit} + " is not a positive finite number";
}

}  // namespace

Checked<double> checked_mass(std::string_view what, double kg) {
  if (!positive_finite(kg)) {
    return Checked<double>::failure(not_positive(what, kg, "kg"));
  }
  return kg;
}

Checked<State> start_from_apsides(double g, double central_mass, double aphelion, double perihelion) {
  using Result = Checked<State>;
  if (!positive_finite(g)) {
    return Result::failure(not_positive("the gravitational constant", g, "m^3/(kg s^2)"));
  }
  if (const auto m = checked_mass("the central mass", central_mass); !m.ok()) {
    return Result::failure(m.error());
  }
  if (!positive_finite(aphelion)) {
    return Result::failure(not_positive("the aphelion", aphelion, "m"));
  }
  if (!positive_finite(perihelion)) {
    return Result::failure(not_positive("the perihelion", perihelion, "m"));
  }
  // Equal apsides pass, giving a circular orbit; both are known to be finite here, so no NaN can
  // slip through the comparison.
  if (perihelion > aphelion) {
    return Result::failure("the perihelion " + shortest(perihelion) + " m lies above the aphelion " +
                           shortest(aphelion) + " m");
  }
  // This result stands whenever it is usable, which keeps ordinary starts bit for bit those of
  // eov; the wide-range route must stay a fallback.
  double speed = eov(g, central_mass, aphelion, perihelion);
  if (!positive_finite(speed)) {
    // A product on the way left the range; the speed itself may not have.
    speed = wide_apsis_speed(g, central_mass, aphelion, perihelion);
  }
  if (!positive_finite(speed)) {
    return Result::failure("the speed at aphelion, " + shortest(speed) + " m/s, is " +
                           (speed == 0 ? "below the smallest positive double" : "beyond the range of a double"));
  }
  return State{{aphelion, 0, 0}, {0, speed, 0}};
}

Checked<State> start_from_axis(double g, double central_mass, double a, double e) {
  if (!positive_finite(a)) {
    return Checked<State>::failure(not_positive("the semi-major axis", a, "m"));
  }
  // Negating the whole range test also refuses a NaN, which e < 0 || e >= 1 would let through.
  if (!(e >= 0 && e < 1)) {
    return Checked<State>::failure("the eccentricity " + shortest(e) + " is not in [0, 1)");
  }
  // With a = 2 and e = 0.5 the apsides are 3 and 1; e = 0 makes both equal a.
  const double aphelion = a * (1 + e);
  const double perihelion = a * (1 - e);
  if (!std::isfinite(aphelion)) {
    return Checked<State>::failure("the aphelion a(1 + e) is beyond the range of a double");
  }
  // As e < 1, the factor 1 - e is never zero, so a zero product means a tiny a underflowed.
  if (perihelion == 0) {
    return Checked<State>::failure("the perihelion a(1 - e) is below the smallest positive double");
  }
  return start_from_apsides(g, central_mass, aphelion, perihelion);
}

Checked<State> checked_start(const State& s) {
  if (!s.pos.finite()) {
    return Checked<State>::failure("the start's position is not finite");
  }
  if (!s.vel.finite()) {
    return Checked<State>::failure("the start's velocity is not finite");
  }
  if (s.pos.zero()) {
    return Checked<State>::failure("the start is at the central body (its position is zero)");
  }
  if (s.vel.zero()) {
    return Checked<State>::failure("the start's velocity is zero");
  }
  return s;
}

}  // namespace helioloop
