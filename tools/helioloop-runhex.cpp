// Prints the run of each program's settings as hex floats, every bit shown,
// so that builds with other compilers and flags can be compared; or the
// simulator's year by each method.

#include <optional>
#include <string>
#include <string_view>

#include "formatted.hpp"
#include "orbit.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "run_bits.hpp"
#include "start_up.hpp"
#include "usage.hpp"

namespace {

constexpr const char* program = "helioloop-runhex";
constexpr const char* usage = "usage: helioloop-runhex [--methods]";

}  // namespace

int main(int argc, char** argv) {
  using helioloop::tools::formatted;
  helioloop::start_up(program);
  const bool methods = argc == 2 && std::string_view{argv[1]} == "--methods";
  if (const std::optional<int> status = helioloop::tools::answer_arguments(
          methods ? 1 : argc, argv, program, usage,
          "Prints the derived constants and the run of each program's settings as hex "
          "floats, every bit shown; with --methods, the simulator's year by each method instead.")) {
    return *status;
  }
  helioloop::Output out{program};
  if (methods) {
    for (const helioloop::MethodName& method : helioloop::method_names) {
      helioloop::RunSettings settings = helioloop::programs::simulator;
      settings.method = method.method;
      out.line(method.name, " ", helioloop::support::run_bits(helioloop::run_orbit(settings), ' '));
    }
    return 0;
  }
  out.write(formatted("aphelion_speed %a\nperihelion_speed %a\nmean_energy %a\n", helioloop::aphelion_speed,
                      helioloop::perihelion_speed, helioloop::mean_energy));
  for (const helioloop::Program& run : helioloop::programs::table) {
    out.line(run.name, " ", helioloop::support::run_bits(helioloop::run_orbit(run.settings), ' '));
  }
  return 0;
}
