#pragma once

// x^-1.5 correctly rounded to nearest for every double (no result is a tie),
// with C's pow(x, -1.5) results for the special arguments. The exact-power
// build takes the run's power from here, so its bits no longer depend on the
// platform's math library.

namespace helioloop {

// Which x^-1.5 a caller takes: the platform's pow, or our own correctly
// rounded one with its exact error terms from fused multiply-adds or from
// Dekker's products (the same bits either way; only the speed differs).
enum class Power { platform, exact_fma, exact_dekker };

// What this translation unit's target has in hardware. An x86-64 build
// without -march flags has no FMA here but may pick it at run time.
#if defined(FP_FAST_FMA) || defined(__FMA__) || defined(__ARM_FEATURE_FMA)
inline constexpr Power native_power = Power::exact_fma;
#else
inline constexpr Power native_power = Power::exact_dekker;
#endif

#if defined(HELIOLOOP_EXACT_POW)
inline constexpr bool exact_pow_build = true;
#else
inline constexpr bool exact_pow_build = false;
#endif

// The run's power: the platform's in the default build.
inline constexpr Power build_power = exact_pow_build ? native_power : Power::platform;

// x^-1.5, correctly rounded.
inline double inverse_three_halves(double x);

// x^-1.5 by the chosen power: std::pow(x, -1.5), or the correctly rounded one.
template <Power power>
double inverse_three_halves(double x);

// What a caller of the hinted form carries from call to call: x^-1/2 of its
// last three arguments, or 0 where unknown. A sequence of arguments that
// changes smoothly, as a run's squared radius does, lets the next one start
// close to its result.
struct PowerHint {
  double last = 0;
  double before = 0;
  double earlier = 0;
};

// x^-1.5 by the chosen power, the same result as without the hint, whatever
// the hint holds; the hint is updated for the next call.
template <Power power>
double inverse_three_halves(double x, PowerHint& hint);

}  // namespace helioloop

#include "power/inverse_three_halves_detail.hpp"
