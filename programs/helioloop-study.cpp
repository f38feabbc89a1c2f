// helioloop-study: the integrators' error as CSV (src/commands/study_command).

#include "commands/study_command.hpp"

int main(int argc, char** argv) { return helioloop::tools::study_command(argc, argv); }
