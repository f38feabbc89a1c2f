#include "orbit.hpp"

#include "vect3d.hpp"

namespace helioloop {

const double aphelion_speed = eov(G, sunmass, eah, eph);
const double perihelion_speed = eov(G, sunmass, eph, eah);
const double mean_energy = (energy(eah, aphelion_speed) + energy(eph, perihelion_speed)) / 2;

namespace {

constexpr double min_start = 1e300;

// NaN-ignoring extremes with the tracker first: a NaN sample never replaces a
// number, a tie keeps the tracker, and a NaN tracker takes the next sample.
// Written out because std::fmax/std::fmin are library calls unless finite
// math is assumed, and six of them per step would cost a third of the run.
//
// A tracker is NaN only while it still holds a NaN start value: the smallest
// values start at 1e300, and no NaN sample is ever taken. The check for a NaN
// tracker costs several percent of the run, so it is compiled in only for a
// NaN maximum start.
template <bool nan_start>
inline double track_max(double tracker, double sample) {
  if constexpr (nan_start) {
    if (std::isnan(tracker)) {
      return sample;
    }
  }
  return sample > tracker ? sample : tracker;
}
inline double track_min(double tracker, double sample) { return sample < tracker ? sample : tracker; }

// One instantiation per velocity form, energy flag and kind of start, so the
// step carries no branch on the settings.
template <VelocityUpdate form, bool track_energy, bool nan_start>
RunResult integrate(const double dt, const double max_start) {
  const double k = ((-G) * sunmass) * dt;
  Vect3d pos{eah, 0, 0};
  Vect3d vel{0, aphelion_speed, 0};
  double elapsed_time = 0;
  // Locals rather than the result's fields, so they can live in registers.
  double maxr = max_start, maxv = max_start, maxe = max_start;
  double minr = min_start, minv = min_start, mine = min_start;
  std::int32_t iterations = 0;

  // The step: velocity from gravity at the old position, speed tracked,
  // position moved with the new velocity (semi-implicit Euler), radius tracked,
  // energy from the new radius and the new speed, then the clock and the end
  // test. The test follows the step, so there is always at least one.
  for (;;) {
    const double s = pos.acceleration();
    if constexpr (form == VelocityUpdate::folded) {
      vel += (pos * s) * k;
    } else {
      const Vect3d acc = ((pos * s) * (-G)) * sunmass;
      vel += acc * dt;
    }

    const double mv = vel.mag();
    maxv = track_max<nan_start>(maxv, mv);
    minv = track_min(minv, mv);

    pos += vel * dt;

    const double mr = pos.mag();
    maxr = track_max<nan_start>(maxr, mr);
    minr = track_min(minr, mr);

    if constexpr (track_energy) {
      const double e = energy(mr, mv);
      maxe = track_max<nan_start>(maxe, e);
      mine = track_min(mine, e);
    }

    elapsed_time += dt;
    if (elapsed_time > duration) {
      return {maxr, minr, maxv, minv, maxe, mine, iterations};
    }
    ++iterations;
  }
}

template <VelocityUpdate form, bool track_energy>
RunResult integrate_from(const double dt, const double max_start) {
  return std::isnan(max_start) ? integrate<form, track_energy, true>(dt, max_start)
                               : integrate<form, track_energy, false>(dt, max_start);
}

}  // namespace

RunResult run_orbit(RunSettings settings) {
  const double dt = settings.dt;
  const double max_start = settings.max_start;
  if (settings.form == VelocityUpdate::folded) {
    return settings.track_energy ? integrate_from<VelocityUpdate::folded, true>(dt, max_start)
                                 : integrate_from<VelocityUpdate::folded, false>(dt, max_start);
  }
  return settings.track_energy ? integrate_from<VelocityUpdate::stepwise, true>(dt, max_start)
                               : integrate_from<VelocityUpdate::stepwise, false>(dt, max_start);
}

double relative_energy_error(const RunResult& result) {
  return std::fabs(result.maxe - result.mine) * 100 / std::fabs(result.maxe);
}

}  // namespace helioloop
