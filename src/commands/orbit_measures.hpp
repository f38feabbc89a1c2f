#pragma once

// What helioloop-orbit measures of a run beyond the state itself: the
// position's error against the exact orbit, in parts that mean what their
// names say at any size of error, and the secular trend of an element.

#include <cstddef>
#include <optional>
#include <vector>

#include "dynamics/state.hpp"
#include "dynamics/vect3d.hpp"

namespace helioloop::tools {

// The computed position r against the exact state (r_e, v_e) at the same
// time, d = r − r_e:
//   position: |d|, m;
//   radius: |r| − |r_e|, positive outside the exact orbit's radius, m;
//   phase: the angle in the exact orbit's plane (normal r_e × v_e) from r_e
//     to r's projection on that plane, positive ahead (the way the exact
//     orbit turns), in (−π, π], rad;
//   normal: d along the unit normal r_e × v_e / |r_e × v_e|, positive on
//     the side the angular momentum points to, m.
struct PositionError {
  double position, radius, phase, normal;
};
PositionError position_error(const State& exact, const Vect3d& computed);

// The secular trend of an element sampled along a run, in time order from
// the start: the mean over each whole period [kP, (k+1)P) (of the
// piecewise-linear path through the samples, so that the swing of an
// osculating element over one orbit averages out), and the least-squares
// line through those means against k.
class SecularTrend {
 public:
  explicit SecularTrend(double period) : period_{period} {}

  void add(double time, double value);

  // The fitted line's slope, per period: none before two whole periods.
  [[nodiscard]] std::optional<double> rate_per_period() const;
  [[nodiscard]] std::size_t whole_periods() const { return means_.size(); }

 private:
  double period_;
  bool started_ = false;
  double time_ = 0, value_ = 0;  // the last sample
  double integral_ = 0;          // of the period now open, up to the last sample
  std::vector<double> means_;
};

}  // namespace helioloop::tools

namespace helioloop::tools {

// Below this eccentricity of the start a perihelion is too ill-defined for
// its precession to mean anything (the step's own swing of the
// eccentricity vector outweighs it): no precession figure is given, nor
// where the computed eccentricity falls below half the start's.
inline constexpr double least_precessing_eccentricity = 1e-3;

}  // namespace helioloop::tools
