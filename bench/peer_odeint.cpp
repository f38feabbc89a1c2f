// The year from aphelion as a Boost.Odeint user writes it: a state of
// position and velocity, the force as the system's one function, and the
// library's symplectic Euler stepper. That stepper moves the position with
// the old velocity first and then takes the velocity from the force at the
// new position: the other variant of helioloop's step, so the last bits
// differ and the printed figures must not.
//
// Prints the report's figures as "name value" lines, then the loop's time.

#include <algorithm>
#include <array>
#include <boost/numeric/odeint/stepper/symplectic_euler.hpp>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace helioloop {
namespace {

constexpr double G = 6.6743e-11;         // m³ kg⁻¹ s⁻²
constexpr double sunmass = 1.9885e30;    // kg
constexpr double earthmass = 5.9722e24;  // kg
constexpr double eah = 1.521e11;         // m, aphelion
constexpr double eph = 1.47095e11;       // m, perihelion
constexpr double duration = 31557600;    // s, one Julian year
constexpr double dt = 10;                // s

using Vec = std::array<double, 3>;
using State = std::pair<Vec, Vec>;  // position (m), velocity (m/s)

double norm(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// dv/dt at position q: -G·M·q/|q|³, with 1/|q|³ from the same pow the
// simulator calls, so that both pay the same for it.
struct Gravity {
  void operator()(const Vec& q, Vec& dvdt) const {
    const double s = std::pow(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], -1.5);
    for (std::size_t i = 0; i < 3; ++i) {
      dvdt[i] = ((q[i] * s) * (-G)) * sunmass;
    }
  }
};

double energy(double r, double v) { return ((-G) * earthmass) * sunmass / r + ((v * earthmass) * v) * 0.5; }

// glibc rounds %e exactly from the binary value; the report writes the
// exponent without "+" and leading zeros.
std::string exponent_form(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.6e", value);
  std::string s{text.data()};
  const std::size_t e = s.find('e');
  std::string exponent = s.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return s.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

void print(const char* name, const std::string& value) {
  if (std::printf("%s %s\n", name, value.c_str()) < 0) {
    std::perror("peer-odeint: stdout");
    std::exit(101);
  }
}

}  // namespace
}  // namespace helioloop

int main() {
  using namespace helioloop;
  const double v0 = std::sqrt((((2 * G) * sunmass) * eph) / (eah * (eah + eph)));
  State state{Vec{eah, 0, 0}, Vec{0, v0, 0}};
  boost::numeric::odeint::symplectic_euler<Vec> stepper;

  const auto start = std::chrono::steady_clock::now();
  double maxr = 0, minr = 1e300, maxv = 0, minv = 1e300, maxe = -1e300, mine = 1e300;
  std::int32_t iterations = 0;
  double t = 0;
  for (;;) {
    stepper.do_step(Gravity{}, state, t, dt);
    t += dt;
    const double r = norm(state.first);
    const double v = norm(state.second);
    const double e = energy(r, v);
    maxr = std::max(maxr, r);
    minr = std::min(minr, r);
    maxv = std::max(maxv, v);
    minv = std::min(minv, v);
    maxe = std::max(maxe, e);
    mine = std::min(mine, e);
    if (t > duration) {
      break;
    }
    ++iterations;
  }
  const std::chrono::duration<double, std::milli> loop = std::chrono::steady_clock::now() - start;

  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.7f", std::abs(maxe - mine) * 100 / std::abs(maxe));
  print("iterations", std::to_string(iterations));
  print("maxr", exponent_form(maxr));
  print("minr", exponent_form(minr));
  print("maxv", exponent_form(maxv));
  print("minv", exponent_form(minv));
  print("maxe", exponent_form(maxe));
  print("mine", exponent_form(mine));
  print("error", text.data());
  std::snprintf(text.data(), text.size(), "%.3f", loop.count());
  print("loop_ms", text.data());
  if (std::fflush(stdout) != 0) {
    std::perror("peer-odeint: stdout");
    return 101;
  }
  return 0;
}
