#pragma once

// The relativistic gravity (src/dynamics/relativity) as a force type of the
// fixed-step driver. For the library's own sources.

#include <cstddef>
#include <span>
#include <vector>

#include "dynamics/forces.hpp"
#include "dynamics/relativity.hpp"
#include "dynamics/system.hpp"

namespace helioloop::detail {

class RelativisticForce {
 public:
  static constexpr bool needs_velocities = true;
  // A kick–drift method tells it, for each evaluation of the step, the
  // lead (s) from the velocity it holds there to the evaluation's instant.
  static constexpr bool takes_leads = true;

  RelativisticForce(const System& system, int slots)
      : accelerations_{system}, leads_(static_cast<std::size_t>(slots), 0.0), order_(system.bodies.size()) {
    for (std::size_t i = 0; i < order_.size(); ++i) {
      order_[i] = i;
    }
  }

  // The fields hold the bodies in the system's order.
  [[nodiscard]] const std::vector<std::size_t>& order() const { return order_; }

  [[nodiscard]] static constexpr double kick_factor(double h) { return h; }

  void set_leads(std::span<const double> leads) { leads_.assign(leads.begin(), leads.end()); }

  bool operator()(const Field& pos, const Field& vel, Field& g, int slot) {
    const std::size_t n = pos.size();
    return accelerations_({pos.data(), n}, {vel.data(), n}, {g.data(), n}, leads_[static_cast<std::size_t>(slot)]);
  }

  [[nodiscard]] std::size_t first() const { return accelerations_.first(); }
  [[nodiscard]] std::size_t second() const { return accelerations_.second(); }

 private:
  RelativisticAccelerations accelerations_;
  std::vector<double> leads_;
  std::vector<std::size_t> order_;
};

}  // namespace helioloop::detail
