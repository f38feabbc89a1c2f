// The rows' figures are written without printf, to spare the stack; they
// must still be printf's own, byte for byte, but for a NaN's sign.

#include "commands/formatted.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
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
                           -limits::infinity()};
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

// glibc writes a NaN's sign, which is the processor's choice for a NaN an
// operation makes (0/0 is −NaN on x86): the rows write "nan" for every one,
// as the pages say, so that they are the same on every target.
TEST(AppendFigure, WritesEveryNaNAsNan) {
  using limits = std::numeric_limits<double>;
  volatile double zero = 0;
  for (const double value : {limits::quiet_NaN(), -limits::quiet_NaN(), zero / zero, -(zero / zero),
                             std::bit_cast<double>(std::uint64_t{0xfff0'0000'0000'0001}), std::nan("7")}) {
    std::string text = "x,";
    append_figure(text, value);
    EXPECT_EQ(text, "x,nan") << std::bit_cast<std::uint64_t>(value);
  }
}

}  // namespace
}  // namespace helioloop::tools
