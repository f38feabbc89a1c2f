#pragma once

// The hints the hinted x^-1.5 must take and still give the pure form's
// result: good (x^-1/2 to the last bits, and off as the run's extrapolation
// is, either side of what the linear form takes), poor (off by 2^-44 and
// 2^-30, either side of what the short and the long forms take; off by
// 2^-12 to 2^-18, beyond what any form takes, but where a limit loosened to
// 2^-10 would take a form whose terms no longer bound its error; doubled,
// halved), garbage (0, negative, infinite, NaN, huge, subnormal, x itself)
// and parts that disagree. Extrapolated, last off by d gives a seed off by
// 3·d, and |r1| about 6·d; three equal parts off by d, |r1| about 2·d.

#include <cmath>
#include <limits>
#include <vector>

#include "power/inverse_three_halves.hpp"

namespace helioloop::test {

inline std::vector<PowerHint> hint_kinds(double x) {
  const double root = 1 / std::sqrt(x);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {root, root, root},
      {root * (1 + 0x1p-44), root, root},
      {root * (1 + 0x1.3p-50), root, root},
      {root * (1 + 0x1.6p-50), root, root},
      {root * (1 + 0x1p-30), root, 0},
      {root * (1 + 0x1p-30), root * (1 + 0x1p-30), root * (1 + 0x1p-30)},
      {root * (1 + 0x1.fp-28), root * (1 + 0x1.fp-28), root * (1 + 0x1.fp-28)},
      {root * (1 - 0x1.08p-27), root * (1 - 0x1.08p-27), root * (1 - 0x1.08p-27)},
      {root * (1 - 0x1.8p-22), root * (1 - 0x1.8p-22), root * (1 - 0x1.8p-22)},
      {root * (1 + 0x1p-21), root * (1 + 0x1p-21), root * (1 + 0x1p-21)},
      {root * (1 + 0x1.2p-21), root * (1 + 0x1.2p-21), root * (1 + 0x1.2p-21)},
      {root * (1 - 0x1p-18), root * (1 - 0x1p-18), root * (1 - 0x1p-18)},
      {root * (1 + 0x1p-15), root * (1 + 0x1p-15), root * (1 + 0x1p-15)},
      {root * (1 + 0x1p-12), root * (1 + 0x1p-12), root * (1 + 0x1p-12)},
      {root * (1 - 0x1.8p-12), root * (1 - 0x1.8p-12), root * (1 - 0x1.8p-12)},
      {root * 2, root * 2, root * 2},
      {root * 0.5, root * 0.5, root * 0.5},
      {0, 0, 0},
      {-root, -root, -root},
      {inf, inf, inf},
      {inf, 0, 0},
      {nan, nan, nan},
      {nan, 0, 0},
      {0x1p1023, -0x1p1023, 0},
      {0x1p1000, 0, 0},
      {0x1p-1074, 0, 0},
      {0x1p-1070, 0, 0},
      {x, x, x},
      {root, 0, 0},
  };
}

}  // namespace helioloop::test
