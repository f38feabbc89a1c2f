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
#include <string>
#include <string_view>

#include "batched.hpp"
#include "formatted.hpp"
#include "orbit.hpp"
#include "orbit_run.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "start_up.hpp"
#include "whole_number.hpp"

namespace {

using helioloop::StepState;

constexpr const char* program = "helioloop-trace";
constexpr double seconds_per_day = 86400;

void row(helioloop::tools::Batched& rows, const StepState& state, double first_energy) {
  rows.add(helioloop::tools::formatted("%.17g,%.17g,%.17g,%.17g,%.17g\n", state.time / seconds_per_day, state.r,
                                       state.v, state.e, (state.e - first_energy) / std::fabs(first_energy)));
}

// Writes every Nth step as it comes, and keeps the latest for the end.
class Trace {
 public:
  Trace(long every, helioloop::tools::Batched& rows) : every_{every}, rows_{rows} {}

  void operator()(const StepState& state) {
    ++step_;
    if (step_ == 1) {
      first_energy_ = state.e;
    }
    last_ = state;
    last_written_ = step_ % every_ == 0;
    if (last_written_) {
      row(rows_, state, first_energy_);
    }
  }

  // The last step's row, where it was not one of the Nth.
  void finish() const {
    if (!last_written_) {
      row(rows_, last_, first_energy_);
    }
  }

 private:
  long every_;
  helioloop::tools::Batched& rows_;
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
  helioloop::start_up(program);
  const helioloop::Program* traced = helioloop::programs::find(argc > 1 ? argv[1] : "simulator");
  if (traced == nullptr) {
    usage();
  }
  const long every = argc > 2 ? helioloop::tools::whole_number(argv[2]).value_or(0) : 8640;
  if (argc > 3 || every <= 0) {
    usage();
  }

  helioloop::Output out{program};
  helioloop::tools::Batched rows{out};
  rows.add("day,radius_m,speed_m_s,energy_J,energy_deviation\n");
  Trace trace{every, rows};
  const helioloop::RunResult r = helioloop::run_orbit_observed(traced->settings, trace);
  trace.finish();
  rows.add("\n\niterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J\n");
  rows.add(std::to_string(r.iterations));
  rows.add(helioloop::tools::formatted(",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", r.maxr, r.minr, r.maxv, r.minv, r.maxe,
                                       r.mine));
  return 0;
}
