// helioloop-system: a system of bodies under their mutual gravity, as CSV.

#include "commands/system_command.hpp"
#include "process/start_up.hpp"

int main(int argc, char** argv) {
  helioloop::start_up("helioloop-system");
  return helioloop::tools::system_command(argc, argv);
}
