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

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "orbit.hpp"
#include "orbit_run.hpp"
#include "output.hpp"
#include "reported_programs.hpp"
#include "start_up.hpp"

namespace {

using helioloop::StepState;

constexpr const char* program = "helioloop-trace";
constexpr double seconds_per_day = 86400;

// Rows go to the writer in batches of about this many bytes: a system write
// for each row would cost more than the steps themselves when every step is
// a row.
constexpr std::size_t batch_bytes = 65536;

// The CSV's lines, handed to the writer a batch at a time.
class Rows {
 public:
  explicit Rows(helioloop::Output& out) : out_{out} {}
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  ~Rows() { flush(); }

  void add(std::string_view text) {
    batch_.append(text);
    if (batch_.size() >= batch_bytes) {
      flush();
    }
  }

  template <typename... Args>
  void add(const char* format, double first, Args... rest) {
    char line[512];
    const int size = std::snprintf(line, sizeof line, format, first, rest...);
    add(std::string_view{line, static_cast<std::size_t>(size)});
  }

  void flush() {
    out_.write(batch_);
    batch_.clear();
  }

 private:
  helioloop::Output& out_;
  std::string batch_;
};

void row(Rows& rows, const StepState& state, double first_energy) {
  rows.add("%.17g,%.17g,%.17g,%.17g,%.17g\n", state.time / seconds_per_day, state.r, state.v, state.e,
           (state.e - first_energy) / std::fabs(first_energy));
}

// Writes every Nth step as it comes, and keeps the latest for the end.
class Trace {
 public:
  Trace(long every, Rows& rows) : every_{every}, rows_{rows} {}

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
  Rows& rows_;
  long step_ = 0;
  double first_energy_ = 0;
  StepState last_{};
  bool last_written_ = false;
};

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: helioloop-trace [simulator|energy|baseline] [every N steps, N > 0]\n");
  std::exit(2);
}

// N as a whole decimal number in long's range, or 0.
long parse_every(std::string_view text) {
  long every = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), every);
  return error == std::errc{} && end == text.data() + text.size() ? every : 0;
}

}  // namespace

int main(int argc, char** argv) {
  helioloop::start_up(program);
  const helioloop::support::ReportedProgram* traced =
      helioloop::support::find_program(argc > 1 ? argv[1] : "simulator");
  if (traced == nullptr) {
    usage();
  }
  const long every = argc > 2 ? parse_every(argv[2]) : 8640;
  if (argc > 3 || every <= 0) {
    usage();
  }

  helioloop::Output out{program};
  Rows rows{out};
  rows.add("day,radius_m,speed_m_s,energy_J,energy_deviation\n");
  Trace trace{every, rows};
  const helioloop::RunResult r = helioloop::run_orbit_observed(traced->settings, trace);
  trace.finish();
  rows.add("\n\niterations,maxr_m,minr_m,maxv_m_s,minv_m_s,maxe_J,mine_J\n");
  rows.add(std::to_string(r.iterations));
  rows.add(",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", r.maxr, r.minr, r.maxv, r.minv, r.maxe, r.mine);
  return 0;
}
