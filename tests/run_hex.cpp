// Prints the RunResult of each program's settings as hex floats, every bit
// shown, so that builds with other compilers and flags can be compared.

#include <cstdio>

#include "orbit.hpp"

int main() {
  using helioloop::RunSettings;
  using helioloop::VelocityUpdate;
  struct Named {
    const char* name;
    RunSettings settings;
  };
  const Named runs[] = {
      {"helioloop", {10, VelocityUpdate::folded, true, -1e300}},
      {"helioloop-energy", {10, VelocityUpdate::stepwise, true, -1e300}},
      {"helioloop-baseline", {5, VelocityUpdate::stepwise, false, 0}},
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
