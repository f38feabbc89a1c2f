#include "plain_nbody.hpp"

#include <cmath>

namespace helioloop::plain {

void advance(Bodies b, double dt, long steps) {
  const std::size_t n = b.n;
  for (long step = 0; step < steps; ++step) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const double dx = b.x[i] - b.x[j];
        const double dy = b.y[i] - b.y[j];
        const double dz = b.z[i] - b.z[j];
        const double d2 = dx * dx + dy * dy + dz * dz;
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
    for (std::size_t i = 0; i < n; ++i) {
      b.x[i] += dt * b.vx[i];
      b.y[i] += dt * b.vy[i];
      b.z[i] += dt * b.vz[i];
    }
  }
}

double energy(Bodies b) {
  double e = 0;
  for (std::size_t i = 0; i < b.n; ++i) {
    e += 0.5 * b.gm[i] * (b.vx[i] * b.vx[i] + b.vy[i] * b.vy[i] + b.vz[i] * b.vz[i]);
    for (std::size_t j = i + 1; j < b.n; ++j) {
      const double dx = b.x[i] - b.x[j];
      const double dy = b.y[i] - b.y[j];
      const double dz = b.z[i] - b.z[j];
      e -= b.gm[i] * b.gm[j] / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  return e;
}

}  // namespace helioloop::plain
