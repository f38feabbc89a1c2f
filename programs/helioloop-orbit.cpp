// helioloop-orbit: any run of the programs' loop as CSV (src/commands/orbit_command).

#include "commands/orbit_command.hpp"

int main(int argc, char** argv) { return helioloop::tools::orbit_command(argc, argv); }
