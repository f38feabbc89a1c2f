#pragma once

// The hints the hinted x^-1.5 must take and still give the pure form's
// result: good (x^-1/2 to the last bits, and off by 2^-44 as the run's
// extrapolation is), poor (off by 2^-30, either side of what the refinement
// takes, doubled, halved), garbage (0, negative, infinite, NaN, huge,
// subnormal, x itself) and halves that disagree.

#include <cmath>
#include <limits>
#include <vector>

#include "inverse_three_halves.hpp"

namespace helioloop::test {

inline std::vector<PowerHint> hint_kinds(double x) {
  const double root = 1 / std::sqrt(x);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {root, root},
      {root * (1 + 0x1p-44), root},
      {root * (1 + 0x1p-30), root},
      {root * (1 + 0x1p-30), root * (1 + 0x1p-30)},
      {root * (1 - 0x1.8p-22), root * (1 - 0x1.8p-22)},
      {root * (1 + 0x1p-21), root * (1 + 0x1p-21)},
      {root * (1 + 0x1.2p-21), root * (1 + 0x1.2p-21)},
      {root * 2, root * 2},
      {root * 0.5, root * 0.5},
      {0, 0},
      {-root, -root},
      {inf, inf},
      {inf, 0},
      {nan, nan},
      {nan, 0},
      {0x1p1023, -0x1p1023},
      {0x1p1000, 0},
      {0x1p-1074, 0},
      {0x1p-1070, 0},
      {x, x},
      {root, 0},
  };
}

}  // namespace helioloop::test
