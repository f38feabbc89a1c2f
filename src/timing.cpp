/*
 * Reads the monotonic clock and turns two readings into an exact whole-number difference, which
 * becomes a double only in the last step.
 */
#include "timing.hpp"

#include <cstdlib>

namespace helioloop {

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
  // Borrows a second: from 1.9 s to 3.1 s gives 2 s and -800000000 ns, which becomes 1 s and
  // 200000000 ns.
  if (nanoseconds < 0) {
    seconds -= 1;
    nanoseconds += 1'000'000'000;
  }
  return {static_cast<std::uint64_t>(seconds), static_cast<std::uint32_t>(nanoseconds)};
}

double milliseconds(Elapsed elapsed) {
  __extension__ using Microseconds = unsigned __int128;
  // The product can exceed 64 bits, hence the wider type.
  const Microseconds micros = Microseconds{elapsed.seconds} * 1'000'000 + elapsed.nanoseconds / 1000;
  return static_cast<double>(micros) / 1000;
}

}  // namespace helioloop
