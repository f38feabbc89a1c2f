// One program's year, step by step, as CSV on stdout: a row for every Nth
// step and for the last one, with the time in days, the radius, the speed,
// the energy and the energy's deviation from the first step relative to it.
// After the rows, two blank lines and the run's own result as a second
// table of one row (gnuplot's data block 1):
//
//   day,radius_m,speed_m_s,energy_J,energy_deviation
//   1,152099639334.27231,29291.316198521559,-2.649179165300473e+33,-5.3610205381315339e-10
//   ...
//
//
//   iterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J
//   3155760,152100000004.32513,147094999996.27362,30287.898644109417,29291.245567492497,...
//
//   helioloop-trace [simulator|energy|baseline] [N]      (default: simulator 8640, one row a day)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "orbit.hpp"
#include "orbit_run.hpp"
#include "reported_programs.hpp"

namespace {

using helioloop::StepState;

constexpr double seconds_per_day = 86400;

void row(const StepState& state, double first_energy) {
  std::printf("%.17g,%.17g,%.17g,%.17g,%.17g\n", state.time / seconds_per_day, state.r, state.v, state.e,
              (state.e - first_energy) / std::fabs(first_energy));
}

// Writes every Nth step as it comes, and keeps the latest for the end.
class Trace {
 public:
  explicit Trace(long every) : every_{every} {}

  void operator()(const StepState& state) {
    ++step_;
    if (step_ == 1) {
      first_energy_ = state.e;
    }
    last_ = state;
    last_written_ = step_ % every_ == 0;
    if (last_written_) {
      row(state, first_energy_);
    }
  }

  // The last step's row, where it was not one of the Nth.
  void finish() const {
    if (!last_written_) {
      row(last_, first_energy_);
    }
  }

 private:
  long every_;
  long step_ = 0;
  double first_energy_ = 0;
  StepState last_{};
  bool last_written_ = false;
};

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: helioloop-trace [simulator|energy|baseline] [every N steps, N > 0]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  const helioloop::support::ReportedProgram* program =
      helioloop::support::find_program(argc > 1 ? argv[1] : "simulator");
  if (program == nullptr) {
    usage();
  }
  char* end = nullptr;
  const long every = argc > 2 ? std::strtol(argv[2], &end, 10) : 8640;
  if (argc > 3 || every <= 0 || (argc > 2 && *end != '\0')) {
    usage();
  }

  std::printf("day,radius_m,speed_m_s,energy_J,energy_deviation\n");
  Trace trace{every};
  const helioloop::RunResult r = helioloop::run_orbit_observed(program->settings, trace);
  trace.finish();
  std::printf("\n\niterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J\n");
  std::printf("%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", static_cast<int>(r.iterations), r.maxr, r.minr, r.maxv,
              r.minv, r.maxe, r.mine);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::perror("helioloop-trace: stdout");
    return 1;
  }
  return 0;
}
