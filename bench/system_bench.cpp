// The engine's runs against a plain C loop of the same problem: the n-body
// benchmark problem (the Sun and the giant planets) for 5,000,000 steps, the
// Sun, 8 planets, Pluto and the Moon (55 pairs), and test particles around
// the Sun and Jupiter, whose cost must grow as their number does, and the
// 11 bodies of --system solar by yoshida4. The ratios
// are what counts: bench/rounds.py --ratio (docs/performance.md).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "commands/bodies_file.hpp"
#include "dynamics/bodies.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/solar_system_start.hpp"
#include "dynamics/system_run.hpp"
#include "outer_planets.hpp"
#include "plain_nbody.hpp"

namespace helioloop {
namespace {

namespace outer = support::outer_planets;

struct Quiet : SystemObserver {
  bool sample(std::int64_t /*step*/, double /*time*/, const System& /*system*/) override { return true; }
};

// A system as the plain loop's arrays, in its own units.
struct Arrays {
  std::vector<double> x, y, z, vx, vy, vz, gm;
  Arrays(const System& s, double length, double time) {
    const double gm_unit = ((length * length) * length) / (time * time);
    for (const Body& b : s.bodies) {
      x.push_back(b.pos.x / length);
      y.push_back(b.pos.y / length);
      z.push_back(b.pos.z / length);
      vx.push_back(b.vel.x * time / length);
      vy.push_back(b.vel.y * time / length);
      vz.push_back(b.vel.z * time / length);
      gm.push_back(b.gm / gm_unit);
    }
  }
  plain::Bodies bodies() {
    return {x.size(), x.data(), y.data(), z.data(), vx.data(), vy.data(), vz.data(), gm.data()};
  }
};

std::string nine_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9f", value);
  return text;
}

constexpr std::int64_t problem_steps = 5000000;
constexpr const char* problem_energy = "-0.169083134";  // published, after 5,000,000 steps

void pairs(benchmark::State& state, double steps, double pairs) {
  state.counters["per_pair"] =
      benchmark::Counter(steps * pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_outer_planets_engine(benchmark::State& state) {
  System system = outer::system();
  for (auto _ : state) {
    system = outer::system();
    Quiet quiet;
    benchmark::DoNotOptimize(
        run(system, {Method::semi_implicit, ForceModel::newtonian, outer::step, problem_steps}, {}, quiet));
  }
  if (nine_decimals(outer::problem_energy(system)) != problem_energy) {
    state.SkipWithError(
        ("the engine's energy after 5,000,000 steps is " + nine_decimals(outer::problem_energy(system))).c_str());
  }
  pairs(state, problem_steps, 10);
}

void BM_outer_planets_plain(benchmark::State& state) {
  const System start = outer::system();
  Arrays arrays{start, outer::au, outer::year};
  for (auto _ : state) {
    arrays = Arrays{start, outer::au, outer::year};
    plain::advance(arrays.bodies(), 0.01, problem_steps);
    benchmark::ClobberMemory();
  }
  if (nine_decimals(plain::energy(arrays.bodies())) != problem_energy) {
    state.SkipWithError(
        ("the plain loop's energy after 5,000,000 steps is " + nine_decimals(plain::energy(arrays.bodies()))).c_str());
  }
  pairs(state, problem_steps, 10);
}

// The Sun, the planets of the fact sheet (src/dynamics/bodies.cpp), Pluto
// and the Moon, each at its perihelion (the Moon at its mean distance from
// the Earth), the perihelia spread over the circle and slightly out of the
// plane: a realistic spread of distances, not an ephemeris. Pluto: NASA's
// Pluto Fact Sheet (perihelion 4436.8·10⁶ km, aphelion 7375.9·10⁶ km, mass
// 0.01303·10²⁴ kg); the Moon: NASA's Moon Fact Sheet (semi-major axis
// 0.3844·10⁶ km, mass 0.07346·10²⁴ kg).
System solar_system() {
  const double sun = G * sunmass;
  System s{{{"sun", sun, {0, 0, 0}, {0, 0, 0}}}};
  std::vector<KnownBody> planets;
  for (const KnownBody& b : bodies()) {
    if (b.name != "halley") {
      planets.push_back(b);
    }
  }
  planets.push_back({"pluto", 4436.8e9, 7375.9e9, 0.01303e24});
  double angle = 0;
  for (const KnownBody& b : planets) {
    const double speed = eov(G, sunmass, b.perihelion, b.aphelion);
    const double c = std::cos(angle);
    const double sn = std::sin(angle);
    s.bodies.push_back({std::string{b.name},
                        G * b.mass,
                        {b.perihelion * c, b.perihelion * sn, 1e-3 * b.perihelion},
                        {-speed * sn, speed * c, 0}});
    angle += 2.4;
  }
  const Body& earth = s.bodies[3];
  const double moon_distance = 0.3844e9;
  const double moon_speed = std::sqrt(earth.gm / moon_distance);
  const Vect3d out = earth.pos * (moon_distance / earth.pos.mag());
  s.bodies.push_back(
      {"moon", G * 0.07346e24, earth.pos + out, earth.vel + Vect3d{-out.y, out.x, 0} * (moon_speed / moon_distance)});
  return s;
}

constexpr std::int64_t solar_steps = 200000;
constexpr double solar_step = 3600;  // s: the Moon's month in 656 steps

// The engine's run of `settings` from start, each round from the start
// again; its energy must end within `drift` of the start's.
void engine_rounds(benchmark::State& state, const System& start, const FixedStepRun& settings, double drift) {
  System system = start;
  for (auto _ : state) {
    system = start;
    Quiet quiet;
    benchmark::DoNotOptimize(run(system, settings, {}, quiet));
  }
  const double moved = std::fabs(energy(system) / energy(start) - 1);
  if (!(moved < drift)) {
    state.SkipWithError(("the engine's energy moved by " + std::to_string(moved)).c_str());
  }
}

void BM_solar_system_engine(benchmark::State& state) {
  engine_rounds(state, solar_system(), {Method::semi_implicit, ForceModel::newtonian, solar_step, solar_steps}, 1e-4);
  pairs(state, solar_steps, 55);
}

void BM_solar_system_plain(benchmark::State& state) {
  const System start = solar_system();
  Arrays arrays{start, 1, 1};
  for (auto _ : state) {
    arrays = Arrays{start, 1, 1};
    plain::advance(arrays.bodies(), solar_step, solar_steps);
    benchmark::ClobberMemory();
  }
  const double drift = std::fabs(plain::energy(arrays.bodies()) / energy(start) - 1);
  if (!(drift < 1e-4)) {
    state.SkipWithError(("the plain loop's energy moved by " + std::to_string(drift)).c_str());
  }
  pairs(state, solar_steps, 55);
}

// The 11 bodies of --system solar (DE405 at J2000) by yoshida4 at 1800 s,
// Newtonian, for a tenth of the century the target is set for.
constexpr std::int64_t century_steps = 175320;  // 10 Julian years of 1800 s
constexpr double century_step = 1800;

System de405_start() { return std::get<System>(tools::read_bodies(solar_system_j2000_csv())); }

void BM_solar_yoshida_engine(benchmark::State& state) {
  engine_rounds(state, de405_start(), {Method::yoshida4, ForceModel::newtonian, century_step, century_steps}, 1e-10);
  pairs(state, 3.0 * century_steps, 55);
}

void BM_solar_yoshida_plain(benchmark::State& state) {
  const System start = de405_start();
  Arrays arrays{start, 1, 1};
  std::vector<double> acc(3 * start.bodies.size());
  for (auto _ : state) {
    arrays = Arrays{start, 1, 1};
    plain::advance_yoshida4(arrays.bodies(), acc.data(), century_step, century_steps, detail::yoshida::w1,
                            detail::yoshida::w0);
    benchmark::ClobberMemory();
  }
  const double drift = std::fabs(plain::energy(arrays.bodies()) / energy(start) - 1);
  if (!(drift < 1e-10)) {
    state.SkipWithError(("the plain loop's energy moved by " + std::to_string(drift)).c_str());
  }
  pairs(state, 3.0 * century_steps, 55);
}

// The Sun, Jupiter and n test particles on circular orbits from 2 to 4 AU:
// each step costs one pair and n pairs with each massive body.
System with_particles(int n) {
  const double au = outer::au;
  const double sun = G * sunmass;
  const double jupiter_distance = 5.2 * au;
  System s{{{"sun", sun, {0, 0, 0}, {0, 0, 0}},
            {"jupiter", G * 1898e24, {jupiter_distance, 0, 0}, {0, std::sqrt(sun / jupiter_distance), 0}}}};
  for (int k = 0; k < n; ++k) {
    const double r = (2 + 2 * (k + 0.5) / n) * au;
    const double a = 2 * std::numbers::pi * k * 0.618033988749895;
    const double v = std::sqrt(sun / r);
    std::string name = "p";
    name += std::to_string(k);
    s.bodies.push_back({name, 0, {r * std::cos(a), r * std::sin(a), 0}, {-v * std::sin(a), v * std::cos(a), 0}});
  }
  return s;
}

constexpr std::int64_t particle_steps = 2000;

void BM_particles(benchmark::State& state) {
  const System start = with_particles(static_cast<int>(state.range(0)));
  System system = start;
  for (auto _ : state) {
    system = start;
    Quiet quiet;
    benchmark::DoNotOptimize(
        run(system, {Method::semi_implicit, ForceModel::newtonian, 86400, particle_steps}, {}, quiet));
  }
  state.counters["per_particle_step"] =
      benchmark::Counter(static_cast<double>(particle_steps * state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The benchmark problem by each method, for what a method's own sub-steps
// add to its force evaluations (per_evaluation against the semi-implicit
// run's).
constexpr std::int64_t method_steps = 200000;

void BM_outer_planets_method(benchmark::State& state) {
  const MethodName& method = method_names[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(method.name);
  System system = outer::system();
  RunOutcome out{};
  for (auto _ : state) {
    system = outer::system();
    Quiet quiet;
    out = run(system, {method.method, ForceModel::newtonian, outer::step, method_steps}, {}, quiet);
    benchmark::DoNotOptimize(out);
  }
  if (out.end != RunEnd::finished) {
    state.SkipWithError("the run did not finish");
  }
  state.counters["per_evaluation"] =
      benchmark::Counter(static_cast<double>(out.force_evaluations),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_outer_planets_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_outer_planets_method)->DenseRange(0, std::size(method_names) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_outer_planets_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_solar_system_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_solar_system_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_solar_yoshida_engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_solar_yoshida_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_particles)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace helioloop

BENCHMARK_MAIN();
