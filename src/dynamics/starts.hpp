#pragma once

#include <string_view>

#include "dynamics/checked.hpp"
#include "dynamics/state.hpp"

namespace helioloop {

// Starts of a run around a central mass at the origin, built as the model
// builds its own: at aphelion on +x, moving along +y (the orbit then runs
// counter-clockwise seen from +z) with the speed eov(g, central_mass,
// aphelion, perihelion). With the model's G, sunmass, eah and eph that is
// the default start, (eah, 0, 0) and (0, aphelion_speed, 0), bit for bit.
// Each refuses what has no such orbit with a text naming the figure.

// Refused: a G, mass or apsis that is not positive and finite, a perihelion
// above the aphelion, a speed at aphelion beyond a double's range (the
// speed itself: a product on the way that leaves the range is no refusal).
Checked<State> start_from_apsides(double g, double central_mass, double aphelion, double perihelion);

// The apsides a·(1 + e) and a·(1 − e), then as above. Refused: an a that is
// not positive and finite, an e outside [0, 1).
Checked<State> start_from_axis(double g, double central_mass, double a, double e);

// A state of the caller's own, checked: finite, off the origin, moving.
Checked<State> checked_start(const State& s);

// A mass (kg) that is positive and finite, or a text naming it as `what`.
Checked<double> checked_mass(std::string_view what, double kg);

}  // namespace helioloop
