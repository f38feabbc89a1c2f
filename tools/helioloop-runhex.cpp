// Prints the run of each program's settings as hex floats, every bit shown,
// so that builds with other compilers and flags can be compared; or the
// simulator's year by each method, with its end state.

#include <optional>
#include <string>
#include <string_view>

#include "commands/command_line.hpp"
#include "commands/formatted.hpp"
#include "commands/table_output.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "process/output.hpp"
#include "process/run_main.hpp"
#include "reports/programs.hpp"
#include "run_bits.hpp"

namespace {

constexpr const char* program = "helioloop-runhex";

const helioloop::tools::Command command{program, R"(Usage: helioloop-runhex [--methods]
Print the derived constants and the run of each program's settings as hex
floats, every bit shown.

  --methods   the simulator's year by each method and its end state instead
  --help      show this help and exit
  --version   show the version and exit
)"};

int runhex(int argc, char** argv) {
  using helioloop::tools::formatted;
  helioloop::tools::CommandLine line{command, argc, argv};
  bool methods = false;
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    if (name == "--methods") {
      line.no_value();
      methods = true;
    } else {
      line.refuse_unknown();
    }
  }
  helioloop::tools::TableOutput table{program, std::nullopt};
  helioloop::Output& out = table.out();
  if (methods) {
    for (const helioloop::MethodName& method : helioloop::method_names) {
      helioloop::RunSettings settings = helioloop::programs::simulator;
      settings.method = method.method;
      // The extremes hide a step's last bits; the end state keeps them.
      helioloop::StepState last{};
      helioloop::run_orbit(settings, [&](const helioloop::StepState& state) { last = state; });
      out.line(method.name, " ", helioloop::support::run_bits(helioloop::run_orbit(settings), ' '),
               formatted(" x %a y %a z %a vx %a vy %a vz %a", last.pos.x, last.pos.y, last.pos.z, last.vel.x,
                         last.vel.y, last.vel.z));
    }
    table.finish();
    return 0;
  }
  out.write(formatted("aphelion_speed %a\nperihelion_speed %a\nmean_energy %a\n", helioloop::aphelion_speed,
                      helioloop::perihelion_speed, helioloop::mean_energy));
  for (const helioloop::Program& run : helioloop::programs::table) {
    out.line(run.name, " ", helioloop::support::run_bits(helioloop::run_orbit(run.settings), ' '));
  }
  table.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return helioloop::run_main(program, [&] { return runhex(argc, argv); });
}
