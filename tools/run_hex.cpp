// Prints the run of each program's settings as hex floats, every bit shown,
// so that builds with other compilers and flags can be compared.

#include <string>

#include "formatted.hpp"
#include "orbit.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "run_bits.hpp"
#include "start_up.hpp"

namespace {

constexpr const char* program = "helioloop-runhex";

}  // namespace

int main() {
  using helioloop::tools::formatted;
  helioloop::start_up(program);
  helioloop::Output out{program};
  out.write(formatted("aphelion_speed %a\nperihelion_speed %a\nmean_energy %a\n", helioloop::aphelion_speed,
                      helioloop::perihelion_speed, helioloop::mean_energy));
  for (const helioloop::Program& run : helioloop::programs::table) {
    out.line(run.name, " ", helioloop::support::run_bits(helioloop::run_orbit(run.settings), ' '));
  }
  return 0;
}
