// The year's run against the same algorithm on bare doubles and against the
// one cost no implementation can avoid, a dependent chain of pow calls; and
// the simulator's year and the chain with each power, the platform's and
// our exact one, in any build.

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "bare_orbit.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "expected_reports.hpp"
#include "power/inverse_three_halves_detail.hpp"
#include "reports/programs.hpp"
#include "run_bits.hpp"

namespace helioloop {
namespace {

using programs::simulator;

constexpr double year_steps(double dt) { return duration / dt + 1; }

void per_step(benchmark::State& state, double steps) {
  state.counters["per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_run_orbit(benchmark::State& state, const Program& program) {
  RunResult result{};
  for (auto _ : state) {
    result = run_orbit(program.settings);
    benchmark::DoNotOptimize(result);
  }
  if (support::rendered_report(program, result) != support::expected_report(program)) {
    state.SkipWithError("run_orbit gave other figures than the report's");
  }
  per_step(state, year_steps(program.settings.dt));
}

void BM_bare_loop(benchmark::State& state, const Program& program) {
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

// A chain like the pow floor's, of the chosen power.
template <Power power>
double power_chain(double base, std::int64_t n) {
  double s = 0;
  double r2 = base;
  for (std::int64_t i = 0; i < n; ++i) {
    s = inverse_three_halves<power>(r2);
    r2 = base + s;
  }
  return s;
}

// The hinted power's latency: one call after another in a dependent chain,
// on arguments that move over the orbit's r² as the year's do, from the
// perihelion's to the aphelion's in a year's steps. Each waits for the last
// result through s − s, which is zero but not to the compiler: a step is the
// call, that difference and one addition.
template <Power power>
double hinted_chain(double low, double high, std::int64_t n, double& last) {
  PowerHint hint{};
  const double step = (high - low) / static_cast<double>(n);
  double base = low;
  double s = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    last = base + (s - s);
    s = inverse_three_halves<power>(last, hint);
    base += step;
  }
  return s;
}

template <Power power>
RunResult year(RunSettings settings) {
  return run_orbit<power>(settings, NoObserver{});
}

// With FMA from the compiler's target, or from a copy compiled for it and
// run where the processor has it; elsewhere there is no FMA variant.
#if defined(HELIOLOOP_HAS_FMA_CLONE) && !defined(FP_FAST_FMA) && !defined(__FMA__)
[[gnu::target("fma"), gnu::flatten]] double fma_chain(double base, std::int64_t n) {
  return power_chain<Power::exact_fma>(base, n);
}
[[gnu::target("fma"), gnu::flatten]] double fma_hinted_chain(double low, double high, std::int64_t n, double& last) {
  return hinted_chain<Power::exact_fma>(low, high, n, last);
}
[[gnu::target("fma"), gnu::flatten]] RunResult fma_year(RunSettings settings) {
  return year<Power::exact_fma>(settings);
}
bool has_fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") != 0;
}
#else
double fma_chain(double base, std::int64_t n) { return power_chain<Power::exact_fma>(base, n); }
double fma_hinted_chain(double low, double high, std::int64_t n, double& last) {
  return hinted_chain<Power::exact_fma>(low, high, n, last);
}
RunResult fma_year(RunSettings settings) { return year<Power::exact_fma>(settings); }
bool has_fma() { return native_power == Power::exact_fma; }
#endif

using Chain = double (*)(double base, std::int64_t n);

void BM_power_chain(benchmark::State& state, Chain chain) {
  const double steps = year_steps(simulator.dt);
  const auto n = static_cast<std::int64_t>(steps);
  volatile double start = eah * eah;
  double s = 0;
  for (auto _ : state) {
    s = chain(start, n);
    benchmark::DoNotOptimize(s);
  }
  if (s != three_halves::decided(start)) {
    state.SkipWithError("the chain computed something else");
  }
  per_step(state, steps);
}

using HintedChain = double (*)(double low, double high, std::int64_t n, double& last);

void BM_hinted_chain(benchmark::State& state, HintedChain chain, bool exact) {
  const double steps = year_steps(simulator.dt);
  const auto n = static_cast<std::int64_t>(steps);
  volatile double low = eph * eph;
  volatile double high = eah * eah;
  double s = 0;
  double last = 0;
  for (auto _ : state) {
    s = chain(low, high, n, last);
    benchmark::DoNotOptimize(s);
  }
  if (s != (exact ? three_halves::decided(last) : std::pow(last, -1.5))) {
    state.SkipWithError("the hinted chain computed something else");
  }
  per_step(state, steps);
}

// The floors under any power, as the simulator's year on bare doubles: the
// uncorrected 1/(r2·√r2), one square root and one division (not correctly
// rounded), and a power that costs nothing but keeps r2 on the chain, its
// bits masked away by an opaque zero. The second year's figures are no
// orbit's; only its time counts.
struct Uncorrected {
  double operator()(double r2) const { return 1 / (r2 * std::sqrt(r2)); }
};
struct AtNoCost {
  std::uint64_t mask;
  std::uint64_t factor;
  double operator()(double r2) const {
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(r2) & mask) | factor);
  }
};

template <typename PowerOf>
void BM_floor(benchmark::State& state, PowerOf power_of) {
  const RunSettings settings = simulator;
  RunResult result{};
  for (auto _ : state) {
    result = bare::orbit(settings, power_of);
    benchmark::DoNotOptimize(result);
  }
  if (result.iterations != run_orbit(settings).iterations) {
    state.SkipWithError("the floor's year took another number of steps");
  }
  per_step(state, year_steps(settings.dt));
}

using Year = RunResult (*)(RunSettings settings);

void BM_year(benchmark::State& state, Year run, bool exact) {
  const Program& program = programs::table[0];
  RunResult result{};
  for (auto _ : state) {
    result = run(program.settings);
    benchmark::DoNotOptimize(result);
  }
  if (support::rendered_report(program, result) != support::expected_report(program)) {
    state.SkipWithError("the year gave other figures than the report's");
  }
  // Both exact variants compute the same bits, and the build's run is one of
  // them or the platform's.
  if (exact && support::run_bits(result) != support::run_bits(year<Power::exact_dekker>(program.settings))) {
    state.SkipWithError("the exact year differs between the product paths");
  }
  if (exact == exact_pow_build && support::run_bits(result) != support::run_bits(run_orbit(program.settings))) {
    state.SkipWithError("the year differs from the build's run_orbit");
  }
  per_step(state, year_steps(program.settings.dt));
}

// The simulator's year by each method, with each power: its cost per force
// evaluation against the semi-implicit year's tells what the method's own
// sub-steps add.
void BM_method(benchmark::State& state, Year run, Method method, bool exact) {
  RunSettings settings = simulator;
  settings.method = method;
  RunResult result{};
  for (auto _ : state) {
    result = run(settings);
    benchmark::DoNotOptimize(result);
  }
  if (exact && support::run_bits(result) != support::run_bits(year<Power::exact_dekker>(settings))) {
    state.SkipWithError("the method's exact year differs between the product paths");
  }
  if (exact == exact_pow_build && support::run_bits(result) != support::run_bits(run_orbit(settings))) {
    state.SkipWithError("the method's year differs from the build's run_orbit");
  }
  const double steps = year_steps(settings.dt);
  per_step(state, steps);
  state.counters["per_force"] = benchmark::Counter(
      steps * detail::forces(method), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace
}  // namespace helioloop

int main(int argc, char** argv) {
  using namespace helioloop;
  for (const Program& program : programs::table) {
    const std::string name = program.short_name();
    benchmark::RegisterBenchmark(("BM_run_orbit/" + name).c_str(), BM_run_orbit, program)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_bare_loop/" + name).c_str(), BM_bare_loop, program)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_pow_floor", BM_pow_floor)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_power_chain/exact_dekker", BM_power_chain, &power_chain<Power::exact_dekker>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_hinted_chain/platform_pow", BM_hinted_chain, &hinted_chain<Power::platform>, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_hinted_chain/exact_dekker", BM_hinted_chain, &hinted_chain<Power::exact_dekker>,
                               true)
      ->Unit(benchmark::kMillisecond);
  static volatile std::uint64_t zero = 0;
  benchmark::RegisterBenchmark("BM_floor/simulator/uncorrected", BM_floor<Uncorrected>, Uncorrected{})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_floor/simulator/power_at_no_cost", BM_floor<AtNoCost>,
                               AtNoCost{zero, std::bit_cast<std::uint64_t>(2.84e-34)})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_year/simulator/platform_pow", BM_year, &year<Power::platform>, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_year/simulator/exact_dekker", BM_year, &year<Power::exact_dekker>, true)
      ->Unit(benchmark::kMillisecond);
  if (has_fma()) {
    benchmark::RegisterBenchmark("BM_power_chain/exact_fma", BM_power_chain, &fma_chain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_hinted_chain/exact_fma", BM_hinted_chain, &fma_hinted_chain, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_year/simulator/exact_fma", BM_year, &fma_year, true)
        ->Unit(benchmark::kMillisecond);
  }
  for (const MethodName& method : method_names) {
    const std::string name = std::string{"BM_method/"} + method.name + "/";
    benchmark::RegisterBenchmark((name + "platform_pow").c_str(), BM_method, &year<Power::platform>, method.method,
                                 false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "exact_dekker").c_str(), BM_method, &year<Power::exact_dekker>, method.method,
                                 true)
        ->Unit(benchmark::kMillisecond);
    if (has_fma()) {
      benchmark::RegisterBenchmark((name + "exact_fma").c_str(), BM_method, &fma_year, method.method, true)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
