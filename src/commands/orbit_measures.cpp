#include "commands/orbit_measures.hpp"

#include <cmath>

#include "dynamics/wide_range.hpp"
#include "kepler/double_double.hpp"

namespace helioloop::tools {

PositionError position_error(const State& exact, const Vect3d& computed) {
  const Vect3d& re = exact.pos;
  const Vect3d d = computed - re;
  const double re_length = wide_magnitude(re);
  // Each part from d, not from r: a small error keeps its digits.
  // |r| − |r_e| = d·(r + r_e) / (|r| + |r_e|).
  const Vect3d both = computed + re;
  const double radius = d.dot(both) / (wide_magnitude(computed) + re_length);
  const Vect3d h = re.cross(exact.vel);
  const double h_length = wide_magnitude(h);
  const Vect3d n{h.x / h_length, h.y / h_length, h.z / h_length};
  // r_e × r = r_e × d; the angle's cosine side r_e·r = |r_e|² + r_e·d.
  const double ahead = re.cross(d).dot(n);
  const double level = re_length * re_length + re.dot(d);
  // The project's own atan2, + - × ÷ and √ only: the same bits on every
  // target, as the exact orbit's.
  const double phase = dd::atan2(dd::from(ahead), dd::from(level)).hi;
  return {wide_magnitude(d), radius, phase, d.dot(n)};
}

void SecularTrend::add(double time, double value) {
  if (!started_) {
    started_ = true;
    time_ = time;
    value_ = value;
    return;
  }
  // Each period boundary passed closes a mean, the path cut there. A
  // sample short of one by no more than the clock's rounding (2^-22 of the
  // time at most) is on it: a run of whole periods ends there.
  for (double end = static_cast<double>(means_.size() + 1) * period_; time >= end - end * 0x1p-22;
       end = static_cast<double>(means_.size() + 1) * period_) {
    const double at_end = value_ + (value - value_) * ((end - time_) / (time - time_));
    integral_ += (end - time_) * (value_ + at_end) / 2;
    means_.push_back(integral_ / period_);
    integral_ = 0;
    value_ = at_end;
    time_ = end;
  }
  integral_ += (time - time_) * (value_ + value) / 2;
  time_ = time;
  value_ = value;
}

std::optional<double> SecularTrend::rate_per_period() const {
  const std::size_t n = means_.size();
  if (n < 2) {
    return std::nullopt;
  }
  // About the middle index, so that the sums stay small.
  const double middle = static_cast<double>(n - 1) / 2;
  double mean = 0;
  for (const double m : means_) {
    mean += m;
  }
  mean /= static_cast<double>(n);
  double sxy = 0;
  double sxx = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = static_cast<double>(k) - middle;
    sxy += x * (means_[k] - mean);
    sxx += x * x;
  }
  return sxy / sxx;
}

}  // namespace helioloop::tools
