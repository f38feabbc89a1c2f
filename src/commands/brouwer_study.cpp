#include "commands/brouwer_study.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "commands/parallel_runs.hpp"
#include "dynamics/gauss_radau_run.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"
#include "kepler/elements.hpp"

namespace helioloop::study {

namespace {

constexpr std::size_t methods = 2;
// Each mark's slope is fitted through the marks of the three decades up to
// it: the first orbits' error is the floor of the state's and the energy's
// own rounding, some 3e-16, which the walk passes only after some ten
// orbits, and a fit from the first mark would bend the slope down by it.
constexpr std::int64_t fit_decades = 1000;
constexpr const char* method_names[methods] = {"gauss-radau15", "leapfrog"};

// The Sun and the Earth at the programs' start, both pulling.
System earth_and_sun(int ulps) {
  const RunSettings defaults{};
  State start = defaults.start;
  for (int k = 0; k < ulps; ++k) {
    start.pos.x = std::nextafter(start.pos.x, std::numeric_limits<double>::infinity());
  }
  // About their barycentre, which then stays at the origin: no drift of
  // the whole carries the coordinates, and their rounding, ever further out.
  return barycentric(System{{{"sun", G * defaults.central_mass, {0, 0, 0}, {0, 0, 0}},
                             {"earth", G * defaults.orbiting_mass, start.pos, start.vel}}});
}

double period_of(const System& system) {
  const System relative = heliocentric(system);
  const Body& earth = relative.bodies[1];
  return elements_of(system.bodies[0].gm + earth.gm, State{earth.pos, earth.vel}).period;
}

// 1, 2, 5, 10, 20, ... up to the span, and the span.
std::vector<std::int64_t> marks(std::int64_t orbits) {
  std::vector<std::int64_t> all;
  for (std::int64_t decade = 1; decade <= orbits; decade *= 10) {
    for (const std::int64_t f : {1, 2, 5}) {
      if (f * decade < orbits) {
        all.push_back(f * decade);
      }
    }
  }
  all.push_back(orbits);
  return all;
}

// The relative energy error at each mark: at the first sampled step whose
// time reaches it.
class MarkWatch final : public SystemObserver {
 public:
  MarkWatch(const System& start, std::vector<double> times)
      : start_energy_{energy(start)}, times_{std::move(times)}, errors_(times_.size()) {}
  bool sample(std::int64_t /*step*/, double time, const System& system) override {
    while (next_ < times_.size() && time >= times_[next_]) {
      errors_[next_] = (energy(system) - start_energy_) / std::fabs(start_energy_);
      ++next_;
    }
    return next_ < times_.size();
  }
  [[nodiscard]] const std::vector<double>& errors() const { return errors_; }

 private:
  double start_energy_;
  std::vector<double> times_;
  std::vector<double> errors_;
  std::size_t next_ = 0;
};

std::vector<double> errors_of(std::size_t method, int ulps, const BrouwerSettings& settings,
                              const std::vector<std::int64_t>& at) {
  System system = earth_and_sun(ulps);
  const double period = period_of(earth_and_sun(0));
  std::vector<double> times;
  times.reserve(at.size());
  for (const std::int64_t m : at) {
    times.push_back(static_cast<double>(m) * period);
  }
  MarkWatch watch{system, times};
  const double span = times.back();
  if (method == 0) {
    run(system, AdaptiveRun{.span = span, .tolerance = settings.tolerance}, Sampling{.every_steps = 1}, watch);
  } else {
    const auto steps = static_cast<std::int64_t>(std::ceil(span / settings.leapfrog_step));
    run(system, FixedStepRun{.method = Method::leapfrog, .step = settings.leapfrog_step, .steps = steps},
        Sampling{.every_steps = 1}, watch);
  }
  return watch.errors();
}

}  // namespace

std::vector<BrouwerRow> brouwer_table(const BrouwerSettings& settings, unsigned jobs) {
  const std::vector<std::int64_t> at = marks(settings.orbits);
  const auto runs = static_cast<std::size_t>(settings.runs);
  std::vector<std::vector<double>> errors(methods * runs);
  // The leapfrog's steps cost about a tenth of Gauss-Radau's, and it makes some ten times as many.
  tools::run_longest_first(std::vector<double>(errors.size(), 1.0), jobs, [&](std::size_t i) {
    errors[i] = errors_of(i / runs, static_cast<int>(i % runs), settings, at);
  });
  std::vector<BrouwerRow> rows;
  for (std::size_t m = 0; m < methods; ++m) {
    std::vector<double> xs, ys;
    for (std::size_t j = 0; j < at.size(); ++j) {
      double squares = 0;
      double sum = 0;
      for (std::size_t k = 0; k < runs; ++k) {
        const double e = errors[m * runs + k][j];
        squares += e * e;
        sum += e;
      }
      const double rms = std::sqrt(squares / static_cast<double>(runs));
      const double mean = sum / static_cast<double>(runs);
      xs.push_back(std::log(static_cast<double>(at[j])));
      ys.push_back(std::log(rms));
      // The fit's sums over the window, in the marks' order.
      double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
      std::size_t first = j;
      while (first > 0 && at[first - 1] * fit_decades >= at[j]) {
        --first;
      }
      for (std::size_t i = first; i <= j; ++i) {
        n += 1;
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        sxy += xs[i] * ys[i];
      }
      double slope = std::numeric_limits<double>::quiet_NaN();
      double slope_error = slope;
      if (n >= 2 && std::isfinite(sy)) {
        const double d = n * sxx - sx * sx;
        slope = (n * sxy - sx * sy) / d;
        const double intercept = (sy - slope * sx) / n;
        double residuals = 0;
        for (std::size_t i = first; i <= j; ++i) {
          const double r = ys[i] - (intercept + slope * xs[i]);
          residuals += r * r;
        }
        slope_error = n > 2 ? std::sqrt(residuals / (n - 2) / (sxx - sx * sx / n)) : slope_error;
      }
      rows.push_back({method_names[m], at[j], settings.runs, rms, mean, slope, slope_error});
    }
  }
  return rows;
}

}  // namespace helioloop::study
