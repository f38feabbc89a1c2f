#include "dynamics/orbit.hpp"

#include "dynamics/fma_copy.hpp"
#include "dynamics/orbit_run.hpp"

namespace helioloop {

const double aphelion_speed = eov(G, sunmass, eah, eph);
const double perihelion_speed = eov(G, sunmass, eph, eah);
const double mean_energy = (energy(eah, aphelion_speed) + energy(eph, perihelion_speed)) / 2;

#if defined(HELIOLOOP_EXACT_POW) && defined(HELIOLOOP_FMA_COPY)
#define HELIOLOOP_FMA_CLONE 1
#endif

#if defined(HELIOLOOP_FMA_CLONE)
namespace {

// The run compiled once more for processors with FMA, the power inlined
// with hardware fused multiply-adds for its error terms: the same bits as
// Dekker's products, sooner. Contraction stays off in here too.
[[gnu::target("fma"), gnu::flatten]] RunResult run_orbit_fma(RunSettings settings) {
  return run_orbit<Power::exact_fma>(settings, NoObserver{});
}

}  // namespace
#endif

RunResult run_orbit(RunSettings settings) {
#if defined(HELIOLOOP_FMA_CLONE)
  if (detail::has_fma()) {
    return run_orbit_fma(settings);
  }
#endif
  return run_orbit(settings, NoObserver{});
}

double start_energy(const RunSettings& settings) {
  return energy(settings.start.pos.mag(), settings.start.vel.mag(), settings.orbiting_mass,
                potential_factor(settings.orbiting_mass, settings.central_mass));
}

double relative_energy_error(const RunResult& result) {
  return std::fabs(result.maxe - result.mine) * 100 / std::fabs(result.maxe);
}

}  // namespace helioloop
