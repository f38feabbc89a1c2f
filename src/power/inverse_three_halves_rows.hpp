#pragma once

// The hinted power over a row of arguments, as a force takes it for its
// pairs: x^-1.5 of x[0..n), each call's hint kept in three rows (its last,
// before and earlier roots, as in PowerHint). The same results as the
// hinted power call by call, whatever the hints hold. Where the products
// are fused and the compiler has vector extensions, four calls go at once
// as lanes, each by the long form on its extrapolated seed; a lane that
// form does not settle takes the hinted power on its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "power/inverse_three_halves.hpp"
#include "power/lanes.hpp"

namespace helioloop {

struct HintRows {
  double* last;
  double* before;
  double* earlier;
};

// The room a row of n arguments takes: n rounded up to whole lanes. The
// entries past n are computed and left unread: fill them once with an
// argument in the fast range (1, say), and their hints with 0.
inline constexpr std::size_t padded(std::size_t n) {
#if defined(HELIOLOOP_HAS_LANES)
  return (n + three_halves::lane_count - 1) / three_halves::lane_count * three_halves::lane_count;
#else
  return n;
#endif
}

namespace three_halves {

template <Power products, class Watch>
HELIOLOOP_POWER_INLINE void hinted_one(const double* x, double* out, HintRows rows, std::size_t k) {
  PowerHint hint{rows.last[k], rows.before[k], rows.earlier[k]};
  if constexpr (products == Power::platform) {
    out[k] = inverse_three_halves<products>(x[k], hint);
  } else {
    out[k] = hinted<products, Watch>(x[k], hint);
  }
  rows.last[k] = hint.last;
  rows.before[k] = hint.before;
  rows.earlier[k] = hint.earlier;
}

#if defined(HELIOLOOP_HAS_LANES)
// Calls k to k + 3: the long form of refine() on the seed of extrapolated(),
// usable and certain in every lane, or the lanes it does not settle one by
// one, from their hints as they came. A lane it settles counts as the long
// form's for a Watch (see hinted()); the pads, the lanes past n, do not.
template <Power products, class Watch>
HELIOLOOP_POWER_INLINE void hinted_lanes(const double* x, double* out, HintRows rows, std::size_t k, std::size_t n) {
  const Lanes xs = Lanes::gather(x + k);
  const Lanes last = Lanes::load(rows.last + k);
  const Lanes before = Lanes::load(rows.before + k);
  const Lanes earlier = Lanes::load(rows.earlier + k);
  const Lanes y = Lanes{3} * (last - before) + earlier;
  const OrbitTerms<Lanes> t = refine_terms<products>(xs, y);
  const Lanes size = fabs(t.r1);
  const Lanes bound = t.h * madd<products>(size, refine_slope, refine_floor);
  const Bracket<Lanes> b = bracket(t.h, t.c, bound);
  const Lanes::Mask settled =
      (y > 0) & (size <= refine_limit) & (xs >= fast_bottom) & (xs < fast_top) & (b.low == b.high);
  (t.h + t.c).store(out + k);
  t.root.store(rows.last + k);
  last.store(rows.before + k);
  before.store(rows.earlier + k);
  if (!all(settled)) [[unlikely]] {
    // Through arrays: a lane picked by a variable index would keep the
    // vectors in memory on the common path too.
    std::array<std::int64_t, lane_count> taken{};
    std::memcpy(taken.data(), &settled, sizeof settled);
    std::array<double, 3 * lane_count> hints{};
    last.store(hints.data());
    before.store(hints.data() + lane_count);
    earlier.store(hints.data() + 2 * lane_count);
    for (std::size_t i = 0; i < lane_count; ++i) {
      if (taken[i] == 0) {
        rows.last[k + i] = hints[i];
        rows.before[k + i] = hints[lane_count + i];
        rows.earlier[k + i] = hints[2 * lane_count + i];
        if (k + i < n) {
          hinted_one<products, Watch>(x, out, rows, k + i);
        } else {
          hinted_one<products, Unwatched>(x, out, rows, k + i);
        }
      } else if (k + i < n) {
        Watch::took(Path::long_form);
      }
    }
  } else {
    for (std::size_t i = 0; i < lane_count && k + i < n; ++i) {
      Watch::took(Path::long_form);
    }
  }
}
#endif

template <Power products, class Watch = Unwatched>
HELIOLOOP_POWER_INLINE void hinted_rows(const double* x, double* out, HintRows rows, std::size_t n) {
#if defined(HELIOLOOP_HAS_LANES)
  if constexpr (products == Power::exact_fma) {
    for (std::size_t k = 0; k < n; k += lane_count) {
      hinted_lanes<products, Watch>(x, out, rows, k, n);
    }
    return;
  }
#endif
  for (std::size_t k = 0; k < n; ++k) {
    hinted_one<products, Watch>(x, out, rows, k);
  }
}

}  // namespace three_halves

// x^-1.5 of x[0..n) by the chosen power into out, each by its hint in rows;
// x, out and the rows hold padded(n) entries.
template <Power power>
HELIOLOOP_POWER_INLINE void inverse_three_halves(const double* x, double* out, HintRows rows, std::size_t n) {
  three_halves::hinted_rows<power>(x, out, rows, n);
}

}  // namespace helioloop
