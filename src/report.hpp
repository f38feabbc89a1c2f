#pragma once

#include "orbit.hpp"
#include "output.hpp"

namespace helioloop {

// Report blocks that the simulator and the energy program print alike.

// Radius, speed and energy the model gives: the apsis radii, the vis-viva
// speeds there and the mean energy.
void write_orbit_parameters(Output& out);

// Radius, speed and energy extremes of a run, and its relative energy error.
void write_run_extremes(Output& out, const RunResult& result);

}  // namespace helioloop
