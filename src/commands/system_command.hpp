#pragma once

// helioloop-system: a system of bodies from a bodies file, integrated with
// a fixed step under their mutual gravity, as CSV: every body's state at the
// samples, or the run's result in one row.

namespace helioloop::tools {

// The whole command, for run_main (process/run_main.hpp): its status, or
// the Failure (2, 3 or 101) or the Answer (--help, --version) it throws.
int system_command(int argc, const char* const* argv);

}  // namespace helioloop::tools
