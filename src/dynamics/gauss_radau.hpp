#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace helioloop {

// The accelerations (m/s²) of a set of bodies from their positions (m) and
// velocities (m/s): 3·n doubles each, x, y, z of one body after another.
class Accelerations {
 public:
  virtual ~Accelerations() = default;
  // `node` is the step's node, 0..7, of the evaluation. False where the
  // forces cannot be had (two bodies at one place).
  virtual bool evaluate(std::span<const double> pos, std::span<const double> vel, std::span<double> acc, int node) = 0;
  // Whether evaluate reads vel: if not, the nodes' velocities are not formed.
  [[nodiscard]] virtual bool uses_velocities() const = 0;
};

// Everhart's 15th-order Gauss–Radau integrator (Everhart 1985, in Dynamics
// of Comets, 185–202) with the predictor–corrector and step control of
// IAS15 (Rein and Spiegel 2015, MNRAS 446, 1424): over a step the
// acceleration is a polynomial of degree 7 in the time, fitted at the 8
// Gauss–Radau nodes by iterating until its last coefficient b_6 settles
// (at most 12 rounds, fewer once a round no longer improves it); the next
// step is the last times (tolerance/ε)^(1/7), ε = max|b_6| / max|a| over
// every component, and a step that would shrink by more than 4 is taken
// again at its new size. The state and the clock are summed with Kahan's
// compensation, and the fit's products with its tables (computed from the
// nodes as doubles, each as two doubles) are rounded once, so that round-off
// walks as often up as down: the energy error's random walk, Brouwer's law.
// Every operation's order is fixed here, and the seventh root is Newton's,
// so a run is the same bits on every target.
class GaussRadau15 {
 public:
  // pos, vel: 3·n doubles. first_step (s) > 0, tolerance > 0.
  GaussRadau15(std::vector<double> pos, std::vector<double> vel, double tolerance, double first_step);

  // Steps until the clock reads `end` (s) exactly, the last step cut short
  // to land there; the step the control chose is kept for the steps after.
  // False, and the state at the last good step, once an evaluation fails
  // or the forces or the state turn non-finite.
  bool advance_to(double end, Accelerations& forces);

  // One accepted step toward `end`, cut short to land on it: true once
  // made (time() == end if it landed), false as advance_to is.
  bool step_toward(double end, Accelerations& forces);

  [[nodiscard]] double time() const { return time_; }
  [[nodiscard]] std::span<const double> positions() const { return pos_; }
  [[nodiscard]] std::span<const double> velocities() const { return vel_; }
  [[nodiscard]] double next_step() const { return step_; }
  [[nodiscard]] std::int64_t steps() const { return steps_; }
  [[nodiscard]] std::int64_t rejected_steps() const { return rejected_; }
  [[nodiscard]] std::int64_t force_evaluations() const { return evaluations_; }

 private:
  // One step of dt from time_: true once it is accepted, with the size the
  // control chooses next in step_; false if the forces turned non-finite.
  bool step(double dt, Accelerations& forces);
  void predict_next(double ratio);

  std::vector<double> pos_, vel_;
  std::vector<double> pos_carry_, vel_carry_;  // Kahan's compensations
  std::vector<double> a0_, at_, node_pos_, node_vel_;
  std::vector<double> b_, g_, e_;  // 7 rows of 3·n: b_k, g_k, the prediction of b_k
  double tolerance_;
  double step_;
  double taken_ = 0;                                               // the last accepted step
  double floor_ = 0;                                               // rounding's floor of the error, once met
  double shrunk_error_ = std::numeric_limits<double>::infinity();  // the last step's error, if it chose a smaller step
  double time_ = 0;
  double time_carry_ = 0;
  std::int64_t steps_ = 0;
  std::int64_t rejected_ = 0;
  std::int64_t evaluations_ = 0;
};

// x·(hi + lo) rounded once, for a table's value held as two doubles: the
// fit's products, so that none is off the same way in every step. Exposed
// for its test.
double table_product(double x, double hi, double lo);

// x^(1/7) for x > 0 by Newton's method on y^7 = x from a start in the
// right binade: + − × ÷ only. For the step control; exposed for its test.
double seventh_root(double x);

}  // namespace helioloop
