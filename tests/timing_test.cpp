#include "timing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "report.hpp"

namespace helioloop {
namespace {

TEST(Timing, ElapsedBorrowsFromTheSeconds) {
  const Elapsed e = elapsed_between({1, 900'000'000}, {3, 100'000'000});
  EXPECT_EQ(e.seconds, 1u);
  EXPECT_EQ(e.nanoseconds, 200'000'000u);
  const Elapsed none = elapsed_between({5, 7}, {5, 7});
  EXPECT_EQ(none.seconds, 0u);
  EXPECT_EQ(none.nanoseconds, 0u);
}

TEST(Timing, MillisecondsHaveMicrosecondResolution) {
  struct Case {
    Elapsed elapsed;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0}, "0.000"},
      {{0, 999}, "0.000"},  // truncated, not rounded
      {{0, 1000}, "0.001"},
      {{0, 109'015'999}, "109.015"},
      {{1, 2999}, "1000.002"},
      // Seconds times a million overflows 64 bits; the count does not.
      {{std::numeric_limits<std::uint64_t>::max(), 999'999'999}, "18446744073709551616000.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_f(milliseconds(c.elapsed), 3), c.text) << c.elapsed.seconds << " s " << c.elapsed.nanoseconds;
  }
}

}  // namespace
}  // namespace helioloop
