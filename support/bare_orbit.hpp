#pragma once

// The year of semi-implicit Euler written with bare doubles: no Vect3d, no
// settings struct, the same order of every product and sum and the same power
// (the platform's pow, or the exact one in the exact-power build).
// The tests hold run_orbit to it bit for bit, and the benchmark times
// run_orbit against it.

#include <cmath>
#include <cstdint>

#include "dynamics/orbit.hpp"
#include "dynamics/vect3d.hpp"

namespace helioloop::bare {

// The power run_orbit takes: the build's, carrying its hint from step to step.
struct BuildPower {
  PowerHint hint{};
  double operator()(double r2) { return inverse_three_halves<build_power>(r2, hint); }
};

// power_of(r2) gives each step's factor: the build's power, or another one
// the benchmark sets beside it.
template <bool folded, bool track_energy, typename PowerOf = BuildPower>
RunResult orbit(const double dt, const double max_start, PowerOf power_of = {}) {
  const double k = ((-G) * sunmass) * dt;
  double px = eah, py = 0, pz = 0;
  double vx = 0, vy = aphelion_speed, vz = 0;
  double maxr = max_start, maxv = max_start, maxe = max_start;
  double minr = 1e300, minv = 1e300, mine = 1e300;
  double t = 0;
  std::int32_t iterations = 0;
  for (;;) {
    const double s = power_of(px * px + py * py + pz * pz);
    if constexpr (folded) {
      vx += (px * s) * k;
      vy += (py * s) * k;
      vz += (pz * s) * k;
    } else {
      const double ax = ((px * s) * (-G)) * sunmass;
      const double ay = ((py * s) * (-G)) * sunmass;
      const double az = ((pz * s) * (-G)) * sunmass;
      vx += ax * dt;
      vy += ay * dt;
      vz += az * dt;
    }
    const double v = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (v > maxv) maxv = v;
    if (v < minv) minv = v;
    px += vx * dt;
    py += vy * dt;
    pz += vz * dt;
    const double r = std::sqrt(px * px + py * py + pz * pz);
    if (r > maxr) maxr = r;
    if (r < minr) minr = r;
    if constexpr (track_energy) {
      const double e = energy_factor / r + ((v * earthmass) * v) * 0.5;
      if (e > maxe) maxe = e;
      if (e < mine) mine = e;
    }
    t += dt;
    if (t > duration) break;
    ++iterations;
  }
  return {maxr, minr, maxv, minv, maxe, mine, iterations};
}

// The bare loop of these settings' velocity form and energy flag.
template <typename PowerOf = BuildPower>
RunResult orbit(const RunSettings& settings, PowerOf power_of = {}) {
  const bool folded = settings.form == VelocityUpdate::folded;
  if (settings.track_energy) {
    return folded ? orbit<true, true>(settings.dt, settings.max_start, power_of)
                  : orbit<false, true>(settings.dt, settings.max_start, power_of);
  }
  return folded ? orbit<true, false>(settings.dt, settings.max_start, power_of)
                : orbit<false, false>(settings.dt, settings.max_start, power_of);
}

}  // namespace helioloop::bare
