#include "orbit.hpp"

#include "vect3d.hpp"

namespace helioloop {

const double aphelion_speed = eov(G, sunmass, eah, eph);
const double perihelion_speed = eov(G, sunmass, eph, eah);
const double mean_energy = (energy(eah, aphelion_speed) + energy(eph, perihelion_speed)) / 2;

namespace {

constexpr double min_start = 1e300;

// NaN-ignoring extremes with the tracker first: a NaN sample never replaces a
// number, a NaN tracker takes any sample, and a tie keeps the tracker. Written
// out because std::fmax/std::fmin are library calls unless finite math is
// assumed, and six of them per step would cost a third of the run.
inline double track_max(double tracker, double sample) {
  return (sample > tracker || std::isnan(tracker)) ? sample : tracker;
}
inline double track_min(double tracker, double sample) {
  return (sample < tracker || std::isnan(tracker)) ? sample : tracker;
}

// One instantiation per velocity form and energy flag, so the step carries no
// branch on the settings.
template <VelocityUpdate form, bool track_energy>
RunResult integrate(const double dt, const double max_start) {
  const double k = ((-G) * sunmass) * dt;
  Vect3d pos{eah, 0, 0};
  Vect3d vel{0, aphelion_speed, 0};
  double elapsed_time = 0;
  RunResult r{max_start, min_start, max_start, min_start, max_start, min_start, 0};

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
    r.maxv = track_max(r.maxv, mv);
    r.minv = track_min(r.minv, mv);

    pos += vel * dt;

    const double mr = pos.mag();
    r.maxr = track_max(r.maxr, mr);
    r.minr = track_min(r.minr, mr);

    if constexpr (track_energy) {
      const double e = energy(mr, mv);
      r.maxe = track_max(r.maxe, e);
      r.mine = track_min(r.mine, e);
    }

    elapsed_time += dt;
    if (elapsed_time > duration) {
      return r;
    }
    ++r.iterations;
  }
}

}  // namespace

RunResult run_orbit(RunSettings settings) {
  const double dt = settings.dt;
  const double max_start = settings.max_start;
  if (settings.form == VelocityUpdate::folded) {
    return settings.track_energy ? integrate<VelocityUpdate::folded, true>(dt, max_start)
                                 : integrate<VelocityUpdate::folded, false>(dt, max_start);
  }
  return settings.track_energy ? integrate<VelocityUpdate::stepwise, true>(dt, max_start)
                               : integrate<VelocityUpdate::stepwise, false>(dt, max_start);
}

double relative_energy_error(const RunResult& result) {
  return std::fabs(result.maxe - result.mine) * 100 / std::fabs(result.maxe);
}

}  // namespace helioloop
