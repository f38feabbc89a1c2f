// helioloop-study: the integrators' error as CSV (src/commands/study_command).

#include "commands/study_command.hpp"
#include "process/run_main.hpp"

int main(int argc, char** argv) {
  return helioloop::run_main("helioloop-study", [&] { return helioloop::tools::study_command(argc, argv); });
}
