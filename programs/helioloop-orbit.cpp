// helioloop-orbit: any run of the programs' loop as CSV (src/commands/orbit_command).

#include "commands/orbit_command.hpp"
#include "process/run_main.hpp"

int main(int argc, char** argv) {
  return helioloop::run_main("helioloop-orbit", [&] { return helioloop::tools::orbit_command(argc, argv); });
}
