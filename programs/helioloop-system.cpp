// helioloop-system: a system of bodies under their mutual gravity, as CSV.

#include "commands/system_command.hpp"
#include "process/run_main.hpp"

int main(int argc, char** argv) {
  return helioloop::run_main("helioloop-system", [&] { return helioloop::tools::system_command(argc, argv); });
}
