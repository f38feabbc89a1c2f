#pragma once

// helioloop-study: the integrators' error as CSV, one table per run of the
// command, for docs/energy-error.svg and docs/orders.svg.
//
//   helioloop-study [--table steps|years|orders|slopes|growth] [--jobs N] [--output FILE]
//
// Both methods run the simulator's settings with another step: the programs'
// semi-implicit Euler and explicit Euler (the position moved with the velocity
// from before the update). Every figure is in percent; numbers are %.17g.
//
// The step table (the default), one row per step: 1 s, √10 s, 10 s, then
// eight equal factors up to a day (see energy_study.hpp). Its row for 10 s,
//   10,6.6697002984562737e-06,0.0025040696026439983
// is the year of the simulator: |maxe − mine|·100/|maxe| is its report's
// 0.0000067 %, and explicit Euler's 0.0025 % is 375 times that.
//
// The year table, one row per year of a century at a 1000 s step. Its last row,
//   100,-0.00033160059936000193,0.00033537893752292361,16.917699516319843,17.03756577924872
// holds the smallest and largest (E − E₀)·100/|E₀| of the hundredth year's
// steps, E₀ the start's energy: the semi-implicit energy still swings within
// the first year's ±0.00033 %, explicit Euler's has climbed by 17 %.
//
// The orders table runs every method at 21 steps a quarter decade apart on
// two orbits (see order_study.hpp), the slopes table fits those runs, the
// growth table runs each method for a century. The search table finds the
// largest step that meets a target energy error on a start and method of
// one's own (see step_search.hpp).
//
// The runs are independent: they go to as many threads as the process may
// use processors (or --jobs), the longest first, and every row is written
// once all are done, so the output is the same bytes for any number of
// threads; the header goes first, so that a lost output is told before the
// runs. The last digits follow the platform's pow.

namespace helioloop::tools {

// The command, from its command line to its exit status.
int study_command(int argc, char** argv);

}  // namespace helioloop::tools
