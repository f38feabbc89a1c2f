#include "dynamics/gauss_radau.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "dynamics/gauss_radau_constants.hpp"
#include "power/error_free.hpp"

namespace helioloop {

namespace {

constexpr int rows = 7;
// A step that would shrink by more than this is taken again; none grows by more.
constexpr double safety = 0.25;
// The corrector has converged once b_6 moves by less than this, relative to
// the accelerations (Rein and Spiegel 2015, §2.4).
constexpr double settled = 1e-16;
constexpr int most_rounds = 12;
// Above any b_6 that rounding alone can make, relative to the accelerations:
// the 7th divided difference at the nodes, Σ_n 1/Π_{m≠n}|h_n − h_m|,
// amplifies the accelerations' 2^-53 some 1.2·10^4-fold, to 1.3·10^-12.
constexpr double rounding_reach = 1e-8;

// Kahan's compensated sum: sum + add, the rounding carried to the next.
void add_compensated(double& sum, double& carry, double add) {
  const double y = add - carry;
  const double t = sum + y;
  carry = (t - sum) - y;
  sum = t;
}

bool all_finite(std::span<const double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) {
      return false;
    }
  }
  return true;
}

double max_magnitude(std::span<const double> values) {
  double m = 0;
  for (const double v : values) {
    const double a = std::fabs(v);
    if (a > m) {
      m = a;
    }
  }
  return m;
}

// to_k = from_k + Σ_{j>k} t(j, k)·from_j for each of the n components, the
// rows k of 7 rows of n: g from b by d, whose table holds t(j, k) at
// j·(j − 1)/2 + k (only the predictor's start, which the corrector then
// moves, takes it: a plain product).
void triangular(const std::array<double, 21>& t, const std::vector<double>& from, std::vector<double>& to,
                std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < rows; ++k) {
      double sum = from[k * n + i];
      for (int j = k + 1; j < rows; ++j) {
        sum += t[j * (j - 1) / 2 + k] * from[j * n + i];
      }
      to[k * n + i] = sum;
    }
  }
}

// b from g by c, each product rounded once.
void b_from_g(const std::vector<double>& g, std::vector<double>& b, std::size_t n) {
  const auto& c = radau::g_to_b;
  const auto& c_low = radau::g_to_b_low;
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < rows; ++k) {
      double sum = g[k * n + i];
      for (int j = k + 1; j < rows; ++j) {
        const int at = j * (j - 1) / 2 + k;
        sum += table_product(g[j * n + i], c[at], c_low[at]);
      }
      b[k * n + i] = sum;
    }
  }
}

// Over a step, at τ of it, x = x0 + τh·v0 + (τh)²·P(τ) and v = v0 + τh·Q(τ),
// P and Q the series Σ_k b_k·τ^(k+1)/d_k + a0/d_a that integrate the
// acceleration once and twice: d_k = (k + 2)·(k + 3), d_a = 2 for P;
// d_k = k + 2, d_a = 1 for Q. By Horner's rule from b_6, for component i.
constexpr double position_divisors[rows + 1] = {6, 12, 20, 30, 42, 56, 72, 2};
constexpr double velocity_divisors[rows + 1] = {2, 3, 4, 5, 6, 7, 8, 1};

double series(const std::vector<double>& b, std::size_t n, std::size_t i, double a0, double tau,
              const double (&divisors)[rows + 1]) {
  double p = b[(rows - 1) * n + i] / divisors[rows - 1];
  for (int k = rows - 2; k >= 0; --k) {
    p = b[k * n + i] / divisors[k] + tau * p;
  }
  return a0 / divisors[rows] + tau * p;
}

}  // namespace

// A table's value rounded to a double is off by the same fraction of an
// ulp in every step: the fit of the accelerations, and with it the energy,
// then drifts the same way step after step (−7e-19 of the energy an orbit
// of the Earth, which made the ensemble's RMS at 10^6 orbits its mean),
// where a product rounded once from the value itself is as often up as down. So
// x·hi's rounding error by Dekker's product, x·lo added to it, then the one
// rounding: x·hi + x·lo would round twice and mostly lose x·lo. Past 2^995
// Veltkamp's split would overflow: a plain product there.
double table_product(double x, double hi, double lo) {
  if (!(std::fabs(x) < 0x1p995)) {
    return x * hi;
  }
  double p = 0;
  double e = 0;
  error_free::product(x, hi, p, e);
  return p + (e + x * lo);
}

double seventh_root(double x) {
  if (!(x > 0) || !std::isfinite(x)) {
    return x;
  }
  // x = m·2^e, m in [0.5, 1): x^(1/7) = 2^(e/7)·m^(1/7) with e split as
  // 7·k + j, 0 <= j < 7, so that z = m·2^j lies in [0.5, 64).
  int e = 0;
  const double m = std::frexp(x, &e);
  int j = e % 7;
  if (j < 0) {
    j += 7;
  }
  const int k = (e - j) / 7;
  const double z = std::ldexp(m, j);
  // z^(1/7) lies in [0.906, 1.82]; from above, Newton's steps come down
  // monotonically to it, and stop once rounding no longer lets them.
  double y = 1.82;
  for (int i = 0; i < 100; ++i) {
    const double y2 = y * y;
    const double y6 = (y2 * y2) * y2;
    const double next = (6 * y + z / y6) / 7;
    if (!(next < y)) {
      break;
    }
    y = next;
  }
  return std::ldexp(y, k);
}

GaussRadau15::GaussRadau15(std::vector<double> pos, std::vector<double> vel, double tolerance, double first_step)
    : pos_{std::move(pos)}, vel_{std::move(vel)}, tolerance_{tolerance}, step_{first_step} {
  const std::size_t n = pos_.size();
  pos_carry_.assign(n, 0);
  vel_carry_.assign(n, 0);
  a0_.assign(n, 0);
  at_.assign(n, 0);
  node_pos_.assign(n, 0);
  node_vel_.assign(n, 0);
  b_.assign(rows * n, 0);
  g_.assign(rows * n, 0);
  e_.assign(rows * n, 0);
}

bool GaussRadau15::advance_to(double end, Accelerations& forces) {
  while (time_ < end) {
    if (!step_toward(end, forces)) {
      return false;
    }
  }
  return true;
}

bool GaussRadau15::step_toward(double end, Accelerations& forces) {
  const double left = end - time_;
  const double chosen = step_;
  // Cut also where the clock's sum would round onto or past the end.
  const bool cut = !(chosen < left) || !(time_ + chosen < end);
  if (!step(cut ? left : chosen, forces)) {
    return false;
  }
  if (cut && taken_ == left) {
    // Landed: the clock reads the end, not the end give or take its
    // rounding. A cut step's choice of the next is kept only if smaller.
    time_ = end;
    time_carry_ = 0;
    if (step_ > chosen) {
      step_ = chosen;
    }
  }
  return true;
}

bool GaussRadau15::step(double dt, Accelerations& forces) {
  const std::size_t n = pos_.size();
  const bool with_velocities = forces.uses_velocities();
  const bool apart = forces.evaluate(pos_, vel_, a0_, 0);
  ++evaluations_;
  if (!apart || !all_finite(a0_)) {
    return false;
  }
  const auto& h = radau::nodes;
  const auto& r = radau::inverse_differences;
  const auto& r_low = radau::inverse_differences_low;
  const auto& c = radau::g_to_b;
  const auto& c_low = radau::g_to_b_low;
  const auto& d = radau::b_to_g;

  double rejected_error = std::numeric_limits<double>::infinity();
  for (;;) {
    // g from the predicted b, and b from that g again: the increments below
    // then move a b that is the fit of its g, not the prediction.
    triangular(d, b_, g_, n);
    b_from_g(g_, b_, n);
    double last_change = 0;
    double change = 0;
    // The accelerations' size: the largest over the step's nodes, not the
    // last node's alone, which a force passing through 0 there (a spring)
    // would make an error of any size.
    const double start_scale = max_magnitude(a0_);
    double scale = start_scale;
    for (int round = 0; round < most_rounds; ++round) {
      double largest_change = 0;
      scale = start_scale;
      for (int node = 1; node <= rows; ++node) {
        const double hn = h[node];
        const double t = dt * hn;
        const double t2 = t * t;
        for (std::size_t i = 0; i < n; ++i) {
          const double p = series(b_, n, i, a0_[i], hn, position_divisors);
          node_pos_[i] = pos_[i] + ((t * vel_[i] + t2 * p) - pos_carry_[i]);
          if (with_velocities) {
            const double q = series(b_, n, i, a0_[i], hn, velocity_divisors);
            node_vel_[i] = vel_[i] + (t * q - vel_carry_[i]);
          }
        }
        const bool node_apart = forces.evaluate(
            node_pos_, with_velocities ? std::span<const double>{node_vel_} : std::span<const double>{vel_}, at_, node);
        ++evaluations_;
        if (!node_apart || !all_finite(at_)) {
          return false;
        }
        scale = std::fmax(scale, max_magnitude(at_));
        // The node's divided difference g_{node−1}, and its change carried
        // into every b it enters.
        const int j = node - 1;
        const std::size_t row = static_cast<std::size_t>(node) * (node - 1) / 2;
        for (std::size_t i = 0; i < n; ++i) {
          double gj = table_product(at_[i] - a0_[i], r[row], r_low[row]);
          for (int m = 1; m < node; ++m) {
            gj = table_product(gj - g_[(m - 1) * n + i], r[row + m], r_low[row + m]);
          }
          const double delta = gj - g_[j * n + i];
          g_[j * n + i] = gj;
          for (int k = 0; k < j; ++k) {
            const int at = j * (j - 1) / 2 + k;
            b_[k * n + i] += table_product(delta, c[at], c_low[at]);
          }
          b_[j * n + i] += delta;
          if (node == rows) {
            const double size = std::fabs(delta);
            if (size > largest_change) {
              largest_change = size;
            }
          }
        }
      }
      change = scale > 0 ? largest_change / scale : 0;
      if (change < settled || (round >= 2 && change >= last_change)) {
        break;
      }
      last_change = change;
    }

    // b from the converged g afresh: the corrector's increments leave in b
    // the rounding of every round's, which the fit need not carry.
    b_from_g(g_, b_, n);
    // The step's error from its last coefficient, the next step from it.
    double b6_size = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double size = std::fabs(b_[6 * n + i]);
      if (size > b6_size) {
        b6_size = size;
      }
    }
    const double error = scale > 0 ? b6_size / scale : 0;
    // A step made smaller, taken again or after a step that chose it so,
    // whose b_6 has not fallen by half (where its truncation would have
    // fallen by the ratio's 7th power) is at rounding's floor: b_6 is then
    // the rounding of the accelerations, which no smaller step lowers. The
    // floor then stands in for the tolerance where it is the larger, and
    // wears off by 1% a step, so that a tolerance below rounding's reach
    // cannot shrink the step to nothing. No rounding makes b_6 as large as
    // rounding_reach: a step far too long, whose fit is no fit, is shrunk.
    const double before = std::isinf(rejected_error) ? shrunk_error_ : rejected_error;
    const bool rounding = error > 0.5 * before && error < rounding_reach;
    if (rounding && error > floor_) {
      floor_ = error;
    }
    const double goal = std::fmax(tolerance_, floor_);
    double ratio = 1 / safety;
    if (error > 0) {
      ratio = seventh_root(goal / error);
      if (!(ratio < 1 / safety)) {
        ratio = 1 / safety;
      }
    }
    if (ratio < safety && !rounding) {
      // Again from the start at the smaller step: the polynomial as it was,
      // in the new step's time.
      ++rejected_;
      rejected_error = error;
      double q = ratio;
      for (int k = 0; k < rows; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
          b_[k * n + i] *= q;
          e_[k * n + i] = b_[k * n + i];
        }
        q *= ratio;
      }
      dt *= ratio;
      continue;
    }

    // Accepted: the state at the step's end, compensated.
    const double dt2 = dt * dt;
    for (std::size_t i = 0; i < n; ++i) {
      const double dx = series(b_, n, i, a0_[i], 1, position_divisors) * dt2;
      const double dv = series(b_, n, i, a0_[i], 1, velocity_divisors) * dt;
      add_compensated(pos_[i], pos_carry_[i], vel_[i] * dt + dx);
      add_compensated(vel_[i], vel_carry_[i], dv);
    }
    add_compensated(time_, time_carry_, dt);
    taken_ = dt;
    ++steps_;
    step_ = dt * ratio;
    shrunk_error_ = ratio < 0.9 ? error : std::numeric_limits<double>::infinity();
    floor_ *= 0.99;
    predict_next(ratio);
    return all_finite(pos_) && all_finite(vel_);
  }
}

// The polynomial carried on into the next step of q times this one's:
// with τ' the next step's time, τ = 1 + q·τ', and
//   b'_k = q^(k+1)·Σ_{j>=k} C(j+1, k+1)·b_j,
// to which the last correction, what the corrector moved b from its
// prediction, is added again (Rein and Spiegel 2015, §2.5).
void GaussRadau15::predict_next(double q) {
  const std::size_t n = pos_.size();
  static constexpr double binomial[rows][rows] = {
      {1, 2, 3, 4, 5, 6, 7},     // C(j+1, 1)
      {0, 1, 3, 6, 10, 15, 21},  // C(j+1, 2)
      {0, 0, 1, 4, 10, 20, 35},  // C(j+1, 3)
      {0, 0, 0, 1, 5, 15, 35},   // C(j+1, 4)
      {0, 0, 0, 0, 1, 6, 21},    // C(j+1, 5)
      {0, 0, 0, 0, 0, 1, 7},     // C(j+1, 6)
      {0, 0, 0, 0, 0, 0, 1},     // C(j+1, 7)
  };
  double powers[rows];
  double p = q;
  for (double& power : powers) {
    power = p;
    p *= q;
  }
  for (std::size_t i = 0; i < n; ++i) {
    double old_b[rows];
    double correction[rows];
    for (int k = 0; k < rows; ++k) {
      old_b[k] = b_[k * n + i];
      correction[k] = old_b[k] - e_[k * n + i];
    }
    for (int k = 0; k < rows; ++k) {
      double s = 0;
      for (int j = rows - 1; j >= k; --j) {
        s += binomial[k][j] * old_b[j];
      }
      const double predicted = powers[k] * s;
      e_[k * n + i] = predicted;
      b_[k * n + i] = predicted + correction[k];
    }
  }
}

}  // namespace helioloop
