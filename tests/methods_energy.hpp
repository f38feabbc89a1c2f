#pragma once

// What the methods' tests observe of a run: the largest relative energy
// error up to each sampled time.

#include <cmath>
#include <cstdint>
#include <vector>

#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"

namespace helioloop::test {

class EnergyWatch final : public SystemObserver {
 public:
  bool sample(std::int64_t /*step*/, double time, const System& system) override {
    const double e = energy(system);
    if (times.empty()) {
      start = e;
    }
    const double error = std::fabs((e - start) / start);
    worst = std::fmax(worst, error);
    times.push_back(time);
    largest.push_back(worst);
    return true;
  }
  // The largest error up to time t.
  [[nodiscard]] double largest_until(double t) const {
    double w = 0;
    for (std::size_t i = 0; i < times.size() && times[i] <= t; ++i) {
      w = largest[i];
    }
    return w;
  }

  double start = 0;
  double worst = 0;
  std::vector<double> times;
  std::vector<double> largest;
};

}  // namespace helioloop::test
