#pragma once

#include <cmath>
#include <cstdint>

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

// P of the potential term P/r, in J·m.
inline constexpr double energy_factor = ((-G) * earthmass) * sunmass;

// Orbital energy of the Earth at distance r (m) with speed v (m/s), in J:
// the potential term first, the kinetic term added to it.
constexpr double energy(double r, double v) { return energy_factor / r + ((v * earthmass) * v) * 0.5; }

extern const double aphelion_speed;    // m/s, eov(G, sunmass, eah, eph): 29291.245568309667
extern const double perihelion_speed;  // m/s, eov(G, sunmass, eph, eah): 30287.898643325065
extern const double mean_energy;       // J, mean of the energies at the two apsides

// How the gravitational change of velocity is evaluated. Both forms are the
// same physics; they differ in the rounding of the last bits.
enum class VelocityUpdate {
  folded,    // vel += (pos·s)·k, with k = (-G·sunmass)·dt formed once
  stepwise,  // acc = ((pos·s)·(-G))·sunmass, then vel += acc·dt
};

struct RunSettings {
  double dt;  // s
  VelocityUpdate form;
  bool track_energy;
  double max_start;  // start of the three largest-value trackers
};

// Extremes met after each step (never the initial state). Without energy
// tracking maxe and mine keep their start values.
struct RunResult {
  double maxr, minr;  // m
  double maxv, minv;  // m/s
  double maxe, mine;  // J
  std::int32_t iterations;
};

// One year of semi-implicit Euler from aphelion: (eah, 0, 0) moving at
// aphelion_speed along +y.
RunResult run_orbit(RunSettings settings);

// |maxe − mine|·100/|maxe|: the integrator's error, in percent.
double relative_energy_error(const RunResult& result);

}  // namespace helioloop
