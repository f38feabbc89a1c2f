// helioloop: one Julian year of the Earth around the Sun, integrated with a
// 10 s semi-implicit Euler step and reported with the time the run took.

#include "process/driver.hpp"
#include "reports/programs.hpp"

int main() { return helioloop::run_program(helioloop::programs::named("helioloop")); }
