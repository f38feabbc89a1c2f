// Prints the run of each program's settings as hex floats, every bit shown,
// so that builds with other compilers and flags can be compared.

#include <cstdio>
#include <string>

#include "orbit.hpp"
#include "reported_programs.hpp"
#include "run_bits.hpp"

int main() {
  std::printf("aphelion_speed %a\nperihelion_speed %a\nmean_energy %a\n", helioloop::aphelion_speed,
              helioloop::perihelion_speed, helioloop::mean_energy);
  for (const helioloop::support::ReportedProgram& program : helioloop::support::reported_programs) {
    const std::string bits = helioloop::support::run_bits(helioloop::run_orbit(program.settings), ' ');
    std::printf("%s %s\n", program.name, bits.c_str());
  }
  return 0;
}
