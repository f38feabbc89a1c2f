// One program's year, step by step, as CSV on stdout: every Nth step and the
// last one. Each row has the time in days, the radius, the speed, the energy,
// the energy's deviation from the first step relative to it, and the
// extremes of every step so far, which on the last row are the run's.
//
//   helioloop-trace [simulator|energy|baseline] [N]      (default: simulator 8640, one row a day)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "orbit.hpp"
#include "orbit_run.hpp"
#include "programs.hpp"

namespace {

using helioloop::RunSettings;
using helioloop::StepState;

constexpr double seconds_per_day = 86400;

class Trace {
 public:
  Trace(const RunSettings& settings, long every)
      : every_{every},
        track_energy_{settings.track_energy},
        maxr_{settings.max_start},
        maxv_{settings.max_start},
        maxe_{settings.max_start} {}

  void operator()(const StepState& state) {
    ++step_;
    if (step_ == 1) {
      first_energy_ = state.e;
    }
    maxr_ = std::fmax(maxr_, state.r);
    minr_ = std::fmin(minr_, state.r);
    maxv_ = std::fmax(maxv_, state.v);
    minv_ = std::fmin(minv_, state.v);
    if (track_energy_) {
      maxe_ = std::fmax(maxe_, state.e);
      mine_ = std::fmin(mine_, state.e);
    }
    const bool last = state.time > helioloop::duration;
    if (step_ % every_ == 0 || last) {
      std::printf("%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", state.time / seconds_per_day,
                  state.r, state.v, state.e, (state.e - first_energy_) / std::fabs(first_energy_), maxr_, minr_, maxv_,
                  minv_, maxe_, mine_);
    }
  }

 private:
  long every_;
  bool track_energy_;
  long step_ = 0;
  double first_energy_ = 0;
  double maxr_, minr_ = 1e300;
  double maxv_, minv_ = 1e300;
  double maxe_, mine_ = 1e300;
};

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: helioloop-trace [simulator|energy|baseline] [every N steps, N > 0]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  namespace programs = helioloop::programs;
  const std::string_view name = argc > 1 ? argv[1] : "simulator";
  RunSettings settings{};
  if (name == "simulator") {
    settings = programs::simulator;
  } else if (name == "energy") {
    settings = programs::energy_program;
  } else if (name == "baseline") {
    settings = programs::baseline;
  } else {
    usage();
  }
  char* end = nullptr;
  const long every = argc > 2 ? std::strtol(argv[2], &end, 10) : 8640;
  if (argc > 3 || every <= 0 || (argc > 2 && *end != '\0')) {
    usage();
  }

  std::printf("day,radius_m,speed_m_s,energy_J,energy_deviation,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J\n");
  Trace trace{settings, every};
  helioloop::run_orbit_observed(settings, trace);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::perror("helioloop-trace: stdout");
    return 1;
  }
  return 0;
}
