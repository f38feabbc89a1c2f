#pragma once

#include <cstdint>

namespace helioloop::support {

// splitmix64: a small generator of well-mixed 64-bit words, the same on
// every target, for test arguments and perturbations that must repeat.
inline std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15U);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9U;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebU;
  return z ^ (z >> 31);
}

}  // namespace helioloop::support
