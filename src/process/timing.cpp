#include "process/timing.hpp"

#include <cmath>
#include <cstdlib>

namespace helioloop {

namespace {

// An unsigned 128-bit count as two 64-bit words, for targets without a
// 128-bit integer type.
struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

// seconds · 1e6 + micros, for micros below 1e6: exact, with the carries.
U128 microseconds(std::uint64_t seconds, std::uint32_t micros) {
  constexpr std::uint64_t million = 1'000'000;
  const std::uint64_t low_product = (seconds & 0xffff'ffffU) * million;
  const std::uint64_t high_product = (seconds >> 32) * million;  // below 2^52
  // seconds·1e6 = high_product·2^32 + low_product
  std::uint64_t lo = low_product + (high_product << 32);
  std::uint64_t hi = (high_product >> 32) + (lo < low_product ? 1 : 0);
  const std::uint64_t sum = lo + micros;
  hi += sum < lo ? 1 : 0;
  lo = sum;
  return {hi, lo};
}

// The double nearest to the count, ties to even, as a conversion of a
// 128-bit integer gives it. The top 64 bits hold every bit a double can
// keep; the bits below them are folded into their lowest bit, so that a
// value just past a tie is not taken for the tie. Scaling by a power of two
// is then exact.
double to_double(U128 count) {
  if (count.hi == 0) {
    return static_cast<double>(count.lo);
  }
  int shift = 0;
  while ((count.hi >> (63 - shift)) == 0) {
    ++shift;
  }
  const std::uint64_t top = shift == 0 ? count.hi : (count.hi << shift) | (count.lo >> (64 - shift));
  const std::uint64_t rest = count.lo << shift;
  return std::ldexp(static_cast<double>(top | (rest != 0 ? 1 : 0)), 64 - shift);
}

}  // namespace

timespec monotonic_now() {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    std::abort();  // only possible where there is no monotonic clock at all
  }
  return now;
}

Elapsed elapsed_between(const timespec& start, const timespec& end) {
  auto seconds = static_cast<std::int64_t>(end.tv_sec - start.tv_sec);
  auto nanoseconds = static_cast<std::int64_t>(end.tv_nsec - start.tv_nsec);
  if (nanoseconds < 0) {
    seconds -= 1;
    nanoseconds += 1'000'000'000;
  }
  return {static_cast<std::uint64_t>(seconds), static_cast<std::uint32_t>(nanoseconds)};
}

double milliseconds(Elapsed elapsed) {
  return to_double(microseconds(elapsed.seconds, elapsed.nanoseconds / 1000)) / 1000;
}

}  // namespace helioloop
