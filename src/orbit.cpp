/*
 * Derives the model's apsis speeds and mean energy from the header's constants, and offers the
 * unobserved run and its error measure.
 */
#include "orbit.hpp"

#include "orbit_run.hpp"

namespace helioloop {

const double aphelion_speed = eov(G, sunmass, eah, eph);
const double perihelion_speed = eov(G, sunmass, eph, eah);
// Must stay below both speeds: within one file such constants are initialised in order of
// definition.
const double mean_energy = (energy(eah, aphelion_speed) + energy(eph, perihelion_speed)) / 2;

RunResult run_orbit(RunSettings settings) { return run_orbit_observed(settings, NoObserver{}); }

double relative_energy_error(const RunResult& result) {
  return std::fabs(result.maxe - result.mine) * 100 / std::fabs(result.maxe);
}

}  // namespace helioloop
