#pragma once

// The pow that the orbit code calls in the pow test: the platform's own,
// reached through the dynamic linker, moved by a chosen number of ulps.

#include <cstdint>

namespace helioloop::test {

void pow_exact();
// Each call moved by -1, 0 or +1 ulp, drawn from a generator with this seed.
void pow_random_ulps(std::uint64_t seed);
// Each call moved by the same number of ulps.
void pow_biased_ulps(std::int64_t ulps);
// Calls since the last choice of mode.
std::uint64_t pow_calls();
// Of those, the calls whose result it returned with other bits than the
// platform's pow.
std::uint64_t pow_moved_calls();

}  // namespace helioloop::test
