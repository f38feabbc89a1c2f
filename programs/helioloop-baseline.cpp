// helioloop-baseline: half the step, no energy, and the run's speed extremes
// beside fixed expected figures.

#include "process/driver.hpp"
#include "reports/programs.hpp"

int main() { return helioloop::run_program(helioloop::programs::named("helioloop-baseline")); }
