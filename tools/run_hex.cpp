// Prints the RunResult of each program's settings as hex floats, every bit
// shown, so that builds with other compilers and flags can be compared.

#include <cstdio>

#include "orbit.hpp"
#include "programs.hpp"

int main() {
  namespace programs = helioloop::programs;
  struct Named {
    const char* name;
    helioloop::RunSettings settings;
  };
  const Named runs[] = {
      {"helioloop", programs::simulator},
      {"helioloop-energy", programs::energy_program},
      {"helioloop-baseline", programs::baseline},
  };
  std::printf("aphelion_speed %a\nperihelion_speed %a\nmean_energy %a\n", helioloop::aphelion_speed,
              helioloop::perihelion_speed, helioloop::mean_energy);
  for (const Named& run : runs) {
    const helioloop::RunResult r = helioloop::run_orbit(run.settings);
    std::printf("%s maxr %a minr %a maxv %a minv %a maxe %a mine %a iterations %d\n", run.name, r.maxr, r.minr, r.maxv,
                r.minv, r.maxe, r.mine, static_cast<int>(r.iterations));
  }
  return 0;
}
