#pragma once

// What the methods' tests observe of a run: the largest relative energy
// error up to each sampled time, and its bits.

#include <bit>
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

// A run's bits in one number: FNV-1a over the bits of every position and
// velocity, body by body.
inline std::uint64_t fingerprint(const System& system) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (const Body& b : system.bodies) {
    for (const double v : {b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z}) {
      const auto bits = std::bit_cast<std::uint64_t>(v);
      for (int i = 0; i < 8; ++i) {
        h = (h ^ ((bits >> (8 * i)) & 0xff)) * 0x100000001b3;
      }
    }
  }
  return h;
}

}  // namespace helioloop::test
