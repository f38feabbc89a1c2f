/*
 * Moves point masses under their mutual gravity and sums their energy. Both integrators visit each
 * unordered pair once through separation and pull its two bodies in opposite directions. advance
 * puts the pulls straight into the velocities, while advance_yoshida4 gathers them in acc so that
 * kicks and drifts can alternate. Passing Bodies by value copies only its pointers, so the
 * caller's arrays change.
 */
#include "plain_nbody.hpp"

#include <cmath>

namespace helioloop::plain {

namespace {

// Body i less body j, and its square.
struct Separation {
  double dx, dy, dz, d2;
};

inline Separation separation(const Bodies& b, std::size_t i, std::size_t j) {
  const double dx = b.x[i] - b.x[j];
  const double dy = b.y[i] - b.y[j];
  const double dz = b.z[i] - b.z[j];
  return {dx, dy, dz, dx * dx + dy * dy + dz * dz};
}

}  // namespace

void advance(Bodies b, double dt, long steps) {
  const std::size_t n = b.n;
  for (long step = 0; step < steps; ++step) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const auto [dx, dy, dz, d2] = separation(b, i, j);
        // Two bodies at one point would give d2 = 0, an infinite mag and NaN velocities, so
        // positions must differ.
        const double mag = dt / (d2 * std::sqrt(d2));
        const double mi = b.gm[i] * mag;
        const double mj = b.gm[j] * mag;
        b.vx[i] -= dx * mj;
        b.vy[i] -= dy * mj;
        b.vz[i] -= dz * mj;
        b.vx[j] += dx * mi;
        b.vy[j] += dy * mi;
        b.vz[j] += dz * mi;
      }
    }
    // Waits for all pairs, or later pairs would mix old and new positions.
    for (std::size_t i = 0; i < n; ++i) {
      b.x[i] += dt * b.vx[i];
      b.y[i] += dt * b.vy[i];
      b.z[i] += dt * b.vz[i];
    }
  }
}

namespace {

void accelerations(Bodies b, double* ax, double* ay, double* az) {
  const std::size_t n = b.n;
  for (std::size_t i = 0; i < n; ++i) {
    // Cleared up front, since body i's pairs also add to each later body j.
    ax[i] = 0;
    ay[i] = 0;
    az[i] = 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const auto [dx, dy, dz, d2] = separation(b, i, j);
      const double mag = 1 / (d2 * std::sqrt(d2));
      const double mi = b.gm[i] * mag;
      const double mj = b.gm[j] * mag;
      ax[i] -= dx * mj;
      ay[i] -= dy * mj;
      az[i] -= dz * mj;
      ax[j] += dx * mi;
      ay[j] += dy * mi;
      az[j] += dz * mi;
    }
  }
}

void kick(Bodies b, const double* ax, const double* ay, const double* az, double h) {
  for (std::size_t i = 0; i < b.n; ++i) {
    b.vx[i] += ax[i] * h;
    b.vy[i] += ay[i] * h;
    b.vz[i] += az[i] * h;
  }
}

void drift(Bodies b, double h) {
  for (std::size_t i = 0; i < b.n; ++i) {
    b.x[i] += b.vx[i] * h;
    b.y[i] += b.vy[i] * h;
    b.z[i] += b.vz[i] * h;
  }
}

}  // namespace

void advance_yoshida4(Bodies b, double* acc, double dt, long steps, double w1, double w0) {
  double* ax = acc;
  double* ay = acc + b.n;
  double* az = acc + 2 * b.n;
  // Kicks and drifts each sum to (2·w1 + w0)·dt, so a step spans dt only if 2·w1 + w0 = 1.
  const double k0 = w1 / 2 * dt;
  const double k1 = (w0 + w1) / 2 * dt;
  const double d0 = w1 * dt;
  const double d1 = w0 * dt;
  // The first kick needs forces at the starting positions; with three more per step, a run takes
  // 3·steps + 1 evaluations.
  accelerations(b, ax, ay, az);
  for (long step = 0; step < steps; ++step) {
    kick(b, ax, ay, az, k0);
    drift(b, d0);
    accelerations(b, ax, ay, az);
    kick(b, ax, ay, az, k1);
    drift(b, d1);
    accelerations(b, ax, ay, az);
    kick(b, ax, ay, az, k1);
    drift(b, d0);
    accelerations(b, ax, ay, az);
    kick(b, ax, ay, az, k0);
  }
}

double energy(Bodies b) {
  double e = 0;
  for (std::size_t i = 0; i < b.n; ++i) {
    // Weighted by gm instead of mass, so the sum is G times the physical energy.
    e += 0.5 * b.gm[i] * (b.vx[i] * b.vx[i] + b.vy[i] * b.vy[i] + b.vz[i] * b.vz[i]);
    for (std::size_t j = i + 1; j < b.n; ++j) {
      e -= b.gm[i] * b.gm[j] / std::sqrt(separation(b, i, j).d2);
    }
  }
  return e;
}

}  // namespace helioloop::plain
