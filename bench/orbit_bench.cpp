// The year's run against the same algorithm on bare doubles and against the
// one cost no implementation can avoid, a dependent chain of pow calls.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "orbit.hpp"
#include "programs.hpp"
#include "raw_orbit.hpp"
#include "report.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using programs::baseline;
using programs::energy_program;
using programs::simulator;

constexpr double year_steps(double dt) { return duration / dt + 1; }

using test::bits;

bool same_bits(const RunResult& a, const raw::Extremes& b) {
  return bits(a.maxr) == bits(b.maxr) && bits(a.minr) == bits(b.minr) && bits(a.maxv) == bits(b.maxv) &&
         bits(a.minv) == bits(b.minv) && bits(a.maxe) == bits(b.maxe) && bits(a.mine) == bits(b.mine) &&
         a.iterations == b.iterations;
}

// The figures the reports print for these settings.
bool gives_reported_figures(const RunResult& r, const RunSettings& settings) {
  if (!settings.track_energy) {
    return r.iterations == 6311520 && format_e(r.maxr, 5) == "1.52100e11" && format_e(r.minr, 5) == "1.47095e11" &&
           format_e(r.maxv, 3) == "3.029e4" && format_e(r.minv, 3) == "2.929e4";
  }
  return r.iterations == 3155760 && format_e(r.maxr, 6) == "1.521000e11" && format_e(r.minr, 6) == "1.470950e11" &&
         format_e(r.maxv, 6) == "3.028790e4" && format_e(r.minv, 6) == "2.929125e4" &&
         format_e(r.maxe, 6) == "-2.649179e33" && format_e(r.mine, 6) == "-2.649179e33" &&
         format_f(relative_energy_error(r), 7) == "0.0000067";
}

void per_step(benchmark::State& state, double steps) {
  state.counters["per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_run_orbit(benchmark::State& state, RunSettings settings) {
  RunResult result{};
  for (auto _ : state) {
    result = run_orbit(settings);
    benchmark::DoNotOptimize(result);
  }
  if (!gives_reported_figures(result, settings)) {
    state.SkipWithError("run_orbit gave other figures than the report's");
  }
  per_step(state, year_steps(settings.dt));
}

using BareLoop = raw::Extremes (*)(double dt, double max_start);

void BM_bare_loop(benchmark::State& state, RunSettings settings, BareLoop loop) {
  raw::Extremes result{};
  for (auto _ : state) {
    result = loop(settings.dt, settings.max_start);
    benchmark::DoNotOptimize(result);
  }
  if (!same_bits(run_orbit(settings), result)) {
    state.SkipWithError("the bare loop computed something other than run_orbit");
  }
  per_step(state, year_steps(settings.dt));
}

// As many dependent pow calls as the simulator makes, on inputs of the
// orbit's scale: each input waits for the previous result. The start is
// opaque, or the compiler folds the whole chain with its own pow.
void BM_pow_floor(benchmark::State& state) {
  const double steps = year_steps(simulator.dt);
  const auto n = static_cast<std::int64_t>(steps);
  volatile double start = eah * eah;
  double s = 0;
  for (auto _ : state) {
    const double base = start;
    double r2 = base;
    for (std::int64_t i = 0; i < n; ++i) {
      s = std::pow(r2, -1.5);
      r2 = base + s;  // s is far below an ulp of base, so r2 stays put
    }
    benchmark::DoNotOptimize(s);
  }
  if (bits(s) != bits(std::pow(start, -1.5))) {
    state.SkipWithError("the pow chain computed something else");
  }
  per_step(state, steps);
}

BENCHMARK_CAPTURE(BM_run_orbit, simulator, simulator)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_bare_loop, simulator, simulator, &raw::orbit<true, true>)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_run_orbit, energy, energy_program)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_bare_loop, energy, energy_program, &raw::orbit<false, true>)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_run_orbit, baseline, baseline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_bare_loop, baseline, baseline, &raw::orbit<false, false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pow_floor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace helioloop

BENCHMARK_MAIN();
