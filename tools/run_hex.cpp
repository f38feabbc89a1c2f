// Prints the RunResult of each program's settings as hex floats, every bit
// shown, so that builds with other compilers and flags can be compared.

#include <cstdio>

#include "orbit.hpp"
#include "report_figures.hpp"

int main() {
  std::printf("aphelion_speed %a\nperihelion_speed %a\nmean_energy %a\n", helioloop::aphelion_speed,
              helioloop::perihelion_speed, helioloop::mean_energy);
  for (const helioloop::test::ReportedProgram& run : helioloop::test::reported_programs) {
    const helioloop::RunResult r = helioloop::run_orbit(run.settings);
    std::printf("%s maxr %a minr %a maxv %a minv %a maxe %a mine %a iterations %d\n", run.name, r.maxr, r.minr, r.maxv,
                r.minv, r.maxe, r.mine, static_cast<int>(r.iterations));
  }
  return 0;
}
