#pragma once

#include <time.h>

#include <cstdint>

namespace helioloop {

// The operating system's monotonic clock, not wall-clock time.
timespec monotonic_now();

struct Elapsed {
  std::uint64_t seconds;
  std::uint32_t nanoseconds;  // below 1e9
};

// end − start, for end not before start.
Elapsed elapsed_between(const timespec& start, const timespec& end);

// Whole microseconds (the nanoseconds truncated), in milliseconds; the third
// decimal is the last that can change.
//   1 s and 2999 ns -> 1000.002
double milliseconds(Elapsed elapsed);

}  // namespace helioloop
