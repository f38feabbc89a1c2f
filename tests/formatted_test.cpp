// The rows' figures are written without printf, to spare the stack; they
// must still be printf's own, byte for byte.

#include "commands/formatted.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace helioloop::tools {
namespace {

TEST(AppendFigure, WritesWhatGlibcsPercent17gWrites) {
  using limits = std::numeric_limits<double>;
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.5,
                           1800.0,
                           0.1,
                           1.0 / 3,
                           149597870700.0,
                           1e16,
                           1e17,
                           123456789012345678.0,
                           1e-5,
                           1e-4,
                           9.9999999999999995e-5,
                           -2.6491791638797503e+33,
                           limits::max(),
                           limits::min(),
                           limits::denorm_min(),
                           limits::infinity(),
                           -limits::infinity(),
                           limits::quiet_NaN(),
                           -limits::quiet_NaN()};
  for (const double value : values) {
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17g", value);
    std::string text = "x,";
    append_figure(text, value);
    EXPECT_EQ(text, std::string{"x,"} + printed) << printed;
  }
  // Every binade's first and a value inside it, where the exponent's form
  // turns.
  for (int e = -1074; e <= 1023; e += 7) {
    for (const double value : {std::ldexp(1.0, e), std::ldexp(1.7, e) / 3}) {
      char printed[64];
      std::snprintf(printed, sizeof printed, "%.17g", value);
      std::string text;
      append_figure(text, value);
      ASSERT_EQ(text, printed);
    }
  }
}

}  // namespace
}  // namespace helioloop::tools
