#include "process/timing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "reports/number_formats.hpp"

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

#ifdef __SIZEOF_INT128__
// Where the compiler has a 128-bit integer, its conversion to double is the
// reference for the two-word count.
TEST(Timing, MillisecondsAgreeWithA128BitCount) {
  __extension__ using U128 = unsigned __int128;
  const auto check = [](std::uint64_t seconds, std::uint32_t nanoseconds) {
    const U128 micros = U128{seconds} * 1'000'000 + nanoseconds / 1000;
    EXPECT_EQ(milliseconds({seconds, nanoseconds}), static_cast<double>(micros) / 1000)
        << seconds << " s " << nanoseconds << " ns";
  };
  // Counts just beside, on and past a tie between two doubles, at every
  // power of two the count can reach (below 2^84): the bits beyond the top
  // 64 decide the rounding there.
  for (int power = 53; power < 84; ++power) {
    const U128 half_ulp = U128{1} << (power - 53);
    for (const U128 count : {(U128{1} << power) + half_ulp, (U128{1} << power) + 3 * half_ulp}) {
      for (const U128 next : {count - 1, count, count + 1}) {
        check(static_cast<std::uint64_t>(next / 1'000'000), static_cast<std::uint32_t>(next % 1'000'000) * 1000);
      }
    }
  }
  // Every magnitude of seconds, with any nanoseconds.
  std::mt19937_64 rng{20261221};
  for (int i = 0; i < 100'000; ++i) {
    check(rng() >> (rng() % 64), static_cast<std::uint32_t>(rng() % 1'000'000'000));
  }
}
#endif

}  // namespace
}  // namespace helioloop
