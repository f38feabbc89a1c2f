#pragma once

// The arguments the power's checks draw, each kind from one generator. Each
// takes an index, so that any thread can take any argument of a list and the
// lists repeat on every target.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "power/inverse_three_halves_detail.hpp"
#include "splitmix.hpp"

namespace helioloop::test::arguments {

// The i-th word of the splitmix64 stream that starts at seed.
inline std::uint64_t word(std::uint64_t seed, std::uint64_t i) {
  std::uint64_t state = seed + i * 0x9e3779b97f4a7c15U;
  return support::splitmix64(state);
}

// Uniform over the bit patterns of the positive finite doubles, 0x0...1 to
// 0x7fef...f: log-uniform over the whole range, subnormals included.
inline double any_positive(std::uint64_t seed, std::uint64_t i) {
  return std::bit_cast<double>(word(seed, i) % 0x7fefffffffffffffU + 1);
}

// Uniform over the bit patterns of the general fast path's range.
inline double fast_range(std::uint64_t seed, std::uint64_t i) {
  return std::bit_cast<double>(three_halves::fast_low + word(seed, i) % three_halves::fast_span);
}

// The i-th of count + 1 bit patterns spaced evenly over the orbit's range,
// its two ends the first and the last.
inline double orbit_range(std::uint64_t i, std::uint64_t count) {
  const std::uint64_t step = three_halves::orbit_span / count;
  return std::bit_cast<double>(three_halves::orbit_low + std::min(i * step, three_halves::orbit_span));
}

}  // namespace helioloop::test::arguments
