// helioloop-energy: the simulator's energy check with the stepwise velocity
// update, without iteration count or timing.

#include "process/driver.hpp"
#include "reports/programs.hpp"

int main() { return helioloop::run_program(helioloop::programs::named("helioloop-energy")); }
