// The year's run against the same algorithm on bare doubles and against the
// one cost no implementation can avoid, a dependent chain of pow calls.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bare_orbit.hpp"
#include "orbit.hpp"
#include "programs.hpp"
#include "reported_programs.hpp"
#include "run_bits.hpp"

namespace helioloop {
namespace {

using programs::simulator;

constexpr double year_steps(double dt) { return duration / dt + 1; }

void per_step(benchmark::State& state, double steps) {
  state.counters["per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_run_orbit(benchmark::State& state, const support::ReportedProgram& program) {
  RunResult result{};
  for (auto _ : state) {
    result = run_orbit(program.settings);
    benchmark::DoNotOptimize(result);
  }
  if (result.iterations != program.iterations || support::printed_texts(program.report, result) != program.figures) {
    state.SkipWithError("run_orbit gave other figures than the report's");
  }
  per_step(state, year_steps(program.settings.dt));
}

void BM_bare_loop(benchmark::State& state, const support::ReportedProgram& program) {
  RunResult result{};
  for (auto _ : state) {
    result = bare::orbit(program.settings);
    benchmark::DoNotOptimize(result);
  }
  if (support::run_bits(result) != support::run_bits(run_orbit(program.settings))) {
    state.SkipWithError("the bare loop computed something other than run_orbit");
  }
  per_step(state, year_steps(program.settings.dt));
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
  if (s != std::pow(start, -1.5)) {
    state.SkipWithError("the pow chain computed something else");
  }
  per_step(state, steps);
}

}  // namespace
}  // namespace helioloop

int main(int argc, char** argv) {
  using namespace helioloop;
  for (const support::ReportedProgram& program : support::reported_programs) {
    const std::string name = program.short_name;
    benchmark::RegisterBenchmark(("BM_run_orbit/" + name).c_str(), BM_run_orbit, program)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_bare_loop/" + name).c_str(), BM_bare_loop, program)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_pow_floor", BM_pow_floor)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
