// Prints the run of each program's settings as hex floats, every bit shown,
// so that builds with other compilers and flags can be compared.

#include <optional>
#include <string>
#include <string_view>

#include "command_line.hpp"
#include "formatted.hpp"
#include "orbit.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "run_bits.hpp"
#include "start_up.hpp"
#include "table_output.hpp"

namespace {

constexpr const char* program = "helioloop-runhex";

const helioloop::tools::Command command{program, R"(Usage: helioloop-runhex
Print the derived constants and the run of each program's settings as hex
floats, every bit shown.
)"};

}  // namespace

int main(int argc, char** argv) {
  using helioloop::tools::formatted;
  helioloop::start_up(program);
  helioloop::tools::take_no_arguments(command, argc, argv);
  helioloop::tools::TableOutput table{program, std::nullopt};
  helioloop::Output& out = table.out();
  out.write(formatted("aphelion_speed %a\nperihelion_speed %a\nmean_energy %a\n", helioloop::aphelion_speed,
                      helioloop::perihelion_speed, helioloop::mean_energy));
  for (const helioloop::Program& run : helioloop::programs::table) {
    out.line(run.name, " ", helioloop::support::run_bits(helioloop::run_orbit(run.settings), ' '));
  }
  table.finish();
  return 0;
}
