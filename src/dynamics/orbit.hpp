#pragma once

#include <cmath>
#include <cstdint>

#include "dynamics/state.hpp"

namespace helioloop {

// The Sun–Earth model. The Sun sits fixed at the origin.
inline constexpr double G = 6.6743e-11;         // m³ kg⁻¹ s⁻², gravitational constant
inline constexpr double sunmass = 1.9885e30;    // kg
inline constexpr double earthmass = 5.9722e24;  // kg, enters the energy only
inline constexpr double eah = 1.521e11;         // m, aphelion radius
inline constexpr double eph = 1.47095e11;       // m, perihelion radius
inline constexpr double duration = 31557600;    // s, one Julian year

// Vis-viva at an apsis: the speed at the apsis of radius a around a central
// mass m when the opposite apsis has radius p, in m/s.
inline double eov(double G, double m, double a, double p) { return std::sqrt((((2 * G) * m) * p) / (a * (a + p))); }

// P of the potential term P/r of a body of mass m (kg) around a central mass
// M (kg), in J·m.
constexpr double potential_factor(double m, double M) { return ((-G) * m) * M; }

inline constexpr double energy_factor = potential_factor(earthmass, sunmass);  // J·m, the Earth's P

// Orbital energy of a body of mass m (kg) with potential factor P (J·m) at
// distance r (m) with speed v (m/s), in J: the potential term first, the
// kinetic term added to it.
constexpr double energy(double r, double v, double m, double P) { return P / r + ((v * m) * v) * 0.5; }

// The Earth's.
constexpr double energy(double r, double v) { return energy(r, v, earthmass, energy_factor); }

extern const double aphelion_speed;    // m/s, eov(G, sunmass, eah, eph): 29291.245568309667
extern const double perihelion_speed;  // m/s, eov(G, sunmass, eph, eah): 30287.898643325065
extern const double mean_energy;       // J, mean of the energies at the two apsides

// How the gravitational change of velocity is evaluated. Both forms are the
// same physics; they differ in the rounding of the last bits.
enum class VelocityUpdate {
  folded,    // vel += (pos·s)·k, with k = (-G·sunmass)·dt formed once
  stepwise,  // acc = ((pos·s)·(-G))·sunmass, then vel += acc·dt
};

// How a step moves the position and the velocity. The programs kick the
// velocity, then drift the position with it (semi-implicit, symplectic
// Euler); explicit Euler drifts with the velocity from before the kick, and
// exists only to show what that costs. The others are the classic methods to
// compare them with: their names, orders, force evaluations a step and
// whether they are symplectic are fields of their schemes
// (src/dynamics/integrators.hpp), read through method_names
// (src/dynamics/methods.hpp).
enum class Method {
  semi_implicit,
  explicit_euler,
  leapfrog,
  rk4,
  yoshida4,
};

// The Earth at aphelion on +x, moving along +y at eov(G, sunmass, eah, eph):
// the speed written out because std::sqrt is no constant expression (a test
// holds it to aphelion_speed, bit for bit).
inline constexpr State earth_at_aphelion{{eah, 0, 0}, {0, 29291.245568309667, 0}};

// Everything a run depends on. The defaults after max_start are the
// programs' run: one year of the Earth from aphelion around the Sun.
struct RunSettings {
  double dt;  // s
  VelocityUpdate form;
  bool track_energy;
  double max_start;  // start of the three largest-value trackers
  Method method = Method::semi_implicit;
  double span = duration;            // s; the run ends with the first step past it
  State start = earth_at_aphelion;   // relative to the central body
  double central_mass = sunmass;     // kg, fixed at the origin
  double orbiting_mass = earthmass;  // kg, enters the energy only
};

// Extremes met after each step (never the initial state). Without energy
// tracking maxe and mine keep their start values.
struct RunResult {
  double maxr, minr;  // m
  double maxv, minv;  // m/s
  double maxe, mine;  // J
  std::int32_t iterations;
};

// The run the settings describe, from their start until the first step past
// their span.
RunResult run_orbit(RunSettings settings);

// The orbital energy of the settings' start, in J.
double start_energy(const RunSettings& settings);

// |maxe − mine|·100/|maxe|: the integrator's error, in percent.
double relative_energy_error(const RunResult& result);

}  // namespace helioloop
