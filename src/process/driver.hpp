#pragma once

#include "reports/programs.hpp"

namespace helioloop {

// The whole of a program: start-up, the report's head, the run, its results
// and, for the simulator, the time the run alone took. Returns the exit
// status; an output fault ends the process with Output's status instead.
int run_program(const Program& program);

}  // namespace helioloop
