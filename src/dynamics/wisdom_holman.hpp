#pragma once

// The Wisdom–Holman map (Wisdom and Holman 1991, AJ 102, 1528): a system
// about a dominant first body split into the Kepler orbits of its Jacobi
// coordinates and the bodies' interactions, stepped kick–drift–kick, on the
// same System, Sampling and SystemObserver as the fixed-step run.

#include <cstdint>

#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"

namespace helioloop {

struct WisdomHolmanRun {
  double step;              // s
  std::int64_t steps;       // the span in whole steps; the clock is step count × step
  bool correctors = false;  // the first-order symplectic corrector on the start and each sample
};

// Each step: half a kick of the interaction, each Jacobi body's Kepler
// drift about the GM gm_0·η_k/η_{k−1} (η_k the GM of bodies 0..k) by the
// universal-variable solver, the barycentre's drift, and the other half
// kick. The interaction's acceleration of Jacobi body k is the Jacobi
// transform of the Newtonian accelerations less the Kepler part's,
// −gm_0·(η_k/η_{k−1})·x_k/|x_k|³: one evaluation of the system's forces a
// step, the last step's serving both halves. Samples as the fixed-step run
// does; a drift or a kick that turns non-finite ends the run not_finite,
// two bodies at one place collision. Throws std::invalid_argument as the
// fixed-step run does.
RunOutcome run(System& system, const WisdomHolmanRun& settings, const Sampling& sampling, SystemObserver& observer);

}  // namespace helioloop
