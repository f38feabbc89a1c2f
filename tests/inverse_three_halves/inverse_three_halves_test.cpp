#include "power/inverse_three_halves_detail.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "dynamics/bodies.hpp"
#include "dynamics/orbit_run.hpp"
#include "dynamics/starts.hpp"
#include "hard_cases.hpp"
#include "hint_kinds.hpp"
#include "power/inverse_three_halves_rows.hpp"
#include "reports/programs.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::bits;
using test::inf;
using test::nan;
using test::opaque;

constexpr double eah_squared = 1.521e11 * 1.521e11;  // the first step's r², m²

// Log-uniform over [2^-600, 2^600), the fast path's range, and over every
// positive finite double.
std::vector<double> fast_range_arguments(std::size_t count) {
  std::vector<double> xs;
  for (std::size_t i = 0; i < count; ++i) {
    xs.push_back(test::arguments::fast_range(42, i));
  }
  return xs;
}

std::vector<double> all_range_arguments(std::size_t count) {
  std::vector<double> xs;
  for (std::size_t i = 0; i < count; ++i) {
    xs.push_back(test::arguments::any_positive(7, i));
  }
  return xs;
}

// The orbit's range of r², evenly by bit pattern, with both ends.
std::vector<double> orbit_range_arguments(std::size_t count) {
  std::vector<double> xs;
  for (std::size_t i = 0; i <= count; ++i) {
    xs.push_back(test::arguments::orbit_range(i, count));
  }
  return xs;
}

// Where each operation does not round to double (x87), the power is not
// exact and not used: the exact-power build refuses such arithmetic.
class InverseThreeHalves : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!three_halves::rounds_each_operation) {
      GTEST_SKIP() << "this target's arithmetic keeps excess precision between operations";
    }
  }
};
using InverseThreeHalvesParts = InverseThreeHalves;

// What C's pow(x, -1.5) gives for the arguments that are no ordinary power:
// signed zeros, infinities, NaNs and negatives.
TEST_F(InverseThreeHalves, SpecialArgumentsAsCsPow) {
  const double cases[] = {0.0, -0.0, inf, -inf, nan, -nan, -1.0, -4.0, -0x1p-1074, -0x1.fffffffffffffp1023};
  for (const double x : cases) {
    const double want = std::pow(opaque(x), -1.5);
    const double got = inverse_three_halves(opaque(x));
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << x;
    } else {
      EXPECT_EQ(bits(got), bits(want)) << x;
    }
  }
}

// Exact results, overflow to infinity, subnormal results and underflow to
// zero, each to the bit. x^-1.5 of 4^k is 8^-k.
TEST_F(InverseThreeHalves, ExactOverflowingAndSubnormalResults) {
  struct Case {
    double x, y;
  };
  const Case cases[] = {
      {1, 1},
      {4, 0.125},
      {0.25, 8},
      {0x1p-682, 0x1p1023},         // the largest power of two
      {0x1p-684, inf},              // 2^1026
      {0x1p-1074, inf},             // the smallest subnormal argument
      {0x1p-1022, inf},             // and the smallest normal
      {0x1p680, 0x1p-1020},         // still normal
      {0x1p682, 0x1p-1023},         // a subnormal result
      {0x1p716, 0x1p-1074},         // the smallest subnormal
      {0x1p718, 0},                 // 2^-1077 rounds to zero
      {0x1.fffffffffffffp1023, 0},  // far below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits(inverse_three_halves(opaque(c.x))), bits(c.y)) << std::hexfloat << c.x;
  }
}

// The hard cases' file, to the bit, by every form and kind of product. In
// the fast range it lists results nearer a midpoint than the fast path's
// bound: there the path must leave them to the exact decision.
TEST_F(InverseThreeHalves, HardCasesToTheBit) {
  const std::vector<test::HardCase> cases = test::read_hard_cases(HELIOLOOP_HARD_CASES);
  ASSERT_FALSE(cases.empty()) << HELIOLOOP_HARD_CASES;
  for (const test::HardCase& c : cases) {
    const double x = opaque(c.x);
    EXPECT_EQ(bits(inverse_three_halves(x)), bits(c.y)) << std::hexfloat << c.x;
    EXPECT_EQ(bits(three_halves::decided(x)), bits(c.y)) << std::hexfloat << c.x;
    EXPECT_EQ(bits(three_halves::seeded<Power::exact_dekker>(x)), bits(c.y)) << std::hexfloat << c.x;
    EXPECT_EQ(bits(three_halves::seeded<Power::exact_fma>(x)), bits(c.y)) << std::hexfloat << c.x;
    if (three_halves::in_fast_range(x)) {
      EXPECT_FALSE(three_halves::fast<Power::exact_fma>(x).certain) << std::hexfloat << c.x;
      EXPECT_FALSE(three_halves::fast<Power::exact_dekker>(x).certain) << std::hexfloat << c.x;
    }
  }
}

// Forced on every argument, the exact decision agrees with the fast path
// wherever that is certain, which on random arguments is everywhere.
TEST_F(InverseThreeHalvesParts, ExactDecisionAgreesWithTheCertainFastPath) {
  std::size_t uncertain = 0;
  for (const double x : fast_range_arguments(1'000'000)) {
    const three_halves::FastResult f = three_halves::fast<native_power>(x);
    if (!f.certain) {
      ++uncertain;
      continue;
    }
    ASSERT_EQ(bits(three_halves::decided(x)), bits(f.value)) << std::hexfloat << x;
  }
  EXPECT_LT(uncertain, 3U);
  for (const double x : all_range_arguments(100'000)) {
    ASSERT_EQ(bits(three_halves::decided(x)), bits(inverse_three_halves(x))) << std::hexfloat << x;
  }
}

// The decision trusts only its integer comparison: an approximation anywhere
// in the result's cell, up to 2^-60 of a spacing from either midpoint, and
// even a little beyond it, ends on the same correctly rounded result.
TEST_F(InverseThreeHalvesParts, ExactDecisionIgnoresTheApproximationsSide) {
  const double offsets[] = {0, 0.25, 0.5 - 0x1p-60, 0.5 + 0x1p-60, 0.75, -0.25, -0.5 + 0x1p-60, -0.5 - 0x1p-60, -0.75};
  std::vector<double> xs = all_range_arguments(20'000);
  // Results next to a midpoint, on a power of two, and the double just
  // below one (2^-22, whose spacing below is half that above).
  for (const std::uint64_t b :
       {0x3feffffffffffffeU, 0x3ff0000000000000U, 0x4010000000000000U, 0x6a90000000000002U, 0x40d965fea53d6e3dU}) {
    xs.push_back(std::bit_cast<double>(b));
  }
  for (const double x : xs) {
    if (!three_halves::in_fast_range(x)) {
      continue;
    }
    const double r = inverse_three_halves(x);
    const double above = std::nextafter(r, inf) - r;
    const double below = r - std::nextafter(r, 0.0);
    for (const double t : offsets) {
      const three_halves::Approximation a{r, t * (t >= 0 ? above : below)};
      ASSERT_EQ(bits(three_halves::decide(x, a, 0)), bits(r)) << std::hexfloat << x << " offset " << t;
    }
  }
}

// k²·m³ against a power of two, where they differ in the last of up to 270
// bits: x^-1.5 below k·2^e?
TEST_F(InverseThreeHalvesParts, IntegerComparisonToTheLastBit) {
  struct Case {
    double x;
    std::uint64_t k;
    int e;
    bool below;
  };
  constexpr std::uint64_t two53 = std::uint64_t{1} << 53;
  constexpr std::uint64_t two54 = std::uint64_t{1} << 54;
  const Case cases[] = {
      {1, 1, 0, false},  // equal
      {1, two53 + 1, -53, true},
      {1, two53 - 1, -53, false},
      {1, two54 - 1, -54, false},
      {1, two54 + 1, -54, true},
      {4, 1, -3, false},  // equal: 1/8
      {4, two54 + 1, -57, true},
      {4, two54 - 1, -57, false},
      // Subnormal x, m = 1 and 3: y = 2^1611 and 3^-1.5·2^1611.
      {0x1p-1074, two54 - 1, 1611 - 54, false},
      {0x1p-1074, two54 + 1, 1611 - 54, true},
      {0x1.8p-1073, 1, 1610, true},  // 3^-1.5·2^1611, about 2^1608.6
      {0x1.8p-1073, 1, 1608, false},
      // The largest x, (1 − 2^-53)·2^1024: y = 2^-1536·(1 + 3·2^-54 + 1.875·2^-106 + ...),
      // above k·2^e by 2^-106 of it for k = 2^54 + 3.
      {0x1.fffffffffffffp1023, 1, -1536, false},
      {0x1.fffffffffffffp1023, two54 + 3, -1590, false},
      {0x1.fffffffffffffp1023, two54 + 5, -1590, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(three_halves::below(c.x, c.k, c.e), c.below) << std::hexfloat << c.x << " " << c.k << " " << c.e;
  }
}

// Products whose halves sit at the split's edges: full 53-bit significands,
// a 27th bit alone, the splitter itself, and factors near the fast range's
// ends. Dekker's error term must be the fused multiply-add's: a split that
// leaves one half empty makes it 0.
TEST_F(InverseThreeHalvesParts, DekkersErrorTermIsTheFusedOnes) {
  struct Case {
    double a, b;
  };
  const Case cases[] = {
      {0x1.fffffffffffffp0, 0x1.fffffffffffffp0},
      {0x1.0000002p0, 0x1.0000002p0},  // 1 + 2^-25 squared
      {0x1.0000001p0, 0x1.fffffffp0},
      {134217729.0, 134217729.0},
      {0x1.6a09e667f3bcdp0, 0x1.6a09e667f3bcdp0},  // the rounded √2 squared
      {0x1.5555555555555p-600, 0x1.3333333333333p299},
      {2.3134410000000001e22, 1.5209999999999999e11},  // an aphelion's x·√x
  };
  for (const Case& c : cases) {
    double p = 0;
    double e = 0;
    three_halves::exact_product<Power::exact_dekker>(opaque(c.a), opaque(c.b), p, e);
    EXPECT_EQ(bits(p), bits(c.a * c.b)) << std::hexfloat << c.a << " " << c.b;
    EXPECT_EQ(bits(e), bits(std::fma(c.a, c.b, -(c.a * c.b)))) << std::hexfloat << c.a << " " << c.b;
    EXPECT_NE(e, 0.0) << std::hexfloat << c.a << " " << c.b;
    const double s = std::sqrt(c.a);
    EXPECT_EQ(bits(three_halves::residual<Power::exact_dekker>(c.a, s, s)), bits(std::fma(-s, s, c.a)))
        << std::hexfloat << c.a;
  }
}

// The linear form's residual near 1/x against the fused multiply-add's: a
// seed's A = y², A moved by an ulp and by residuals up to 2^-28 (exact
// there), for arguments over the orbit's range, the fast range and halves
// at their edges (x's low half 0 or full, a's low half 0). Farther from
// 1/x it rounds more than once, but within a few ulps of the residual, so
// that none passes for a small one.
TEST_F(InverseThreeHalvesParts, NearOneResidualIsTheFusedOnes) {
  std::vector<double> xs = orbit_range_arguments(2000);
  const std::vector<double> wide = fast_range_arguments(2000);
  xs.insert(xs.end(), wide.begin(), wide.end());
  xs.insert(xs.end(), {0x1p74, 0x1.fffffffffffffp74, 0x1.0000003ffffffp74, 0x1.fffffffc00000p73, eah_squared});
  const std::size_t given = xs.size();
  for (std::size_t i = 0; i < given; i += 97) {
    // a of 26 bits, x its rounded reciprocal.
    xs.push_back(1 / std::bit_cast<double>(std::bit_cast<std::uint64_t>(1 / xs[i]) & ~std::uint64_t{0x7ffffff}));
  }
  int exact = 0;
  for (const double x : xs) {
    const double y = 1 / std::sqrt(x);
    const double a0 = y * y;
    const double masked = std::bit_cast<double>(std::bit_cast<std::uint64_t>(1 / x) & ~std::uint64_t{0x7ffffff});
    const double as[] = {a0,
                         std::nextafter(a0, 0.0),
                         std::nextafter(a0, 1.0),
                         1 / x,
                         masked,
                         a0 * (1 + 0x1.6p-47),
                         a0 * (1 - 0x1.6p-47),
                         a0 * (1 + 0x1.fp-29),
                         a0 * (1 - 0x1.fp-29),
                         a0 * (1 + 0x1p-20),
                         a0 * 0.75,
                         a0 * 1.5,
                         a0 * 3};
    for (const double a : as) {
      const double want = std::fma(-x, a, 1);
      const double got = three_halves::near_one_residual<Power::exact_dekker>(opaque(x), opaque(a));
      if (std::fabs(want) <= 0x1p-28) {
        EXPECT_EQ(bits(got), bits(want)) << std::hexfloat << x << " " << a;
        ++exact;
      } else {
        EXPECT_LE(std::fabs(got / want - 1), 0x1p-50) << std::hexfloat << x << " " << a;
      }
    }
  }
  EXPECT_GT(exact, 7 * static_cast<int>(xs.size()));
}

// The stated bound makes the fast path certain on all but a few arguments in
// 2^-45 of a midpoint, with either kind of product. Error terms that vanish
// or come out wrong leave it uncertain nearly everywhere: still right, since
// the exact decision then picks every result, but far slower.
TEST_F(InverseThreeHalvesParts, FastPathIsCertainAlmostEverywhere) {
  const std::vector<double> xs = fast_range_arguments(200'000);
  for (const bool dekker : {false, true}) {
    std::size_t uncertain = 0;
    for (const double x : xs) {
      const bool certain =
          dekker ? three_halves::fast<Power::exact_dekker>(x).certain : three_halves::fast<Power::exact_fma>(x).certain;
      uncertain += certain ? 0 : 1;
    }
    EXPECT_LT(uncertain, 3U) << (dekker ? "Dekker" : "fused multiply-add");
  }
}

// The limbs' comparison with 2^n on products exactly at, one unit below and
// one unit above a power of two, the extra unit in the lowest limb, in the
// top limb, or in a limb between: (2^k + 1)·(2^2k − 2^k + 1) = 2^3k + 1 and
// (2^k − 1)·(2^k + 1) = 2^2k − 1.
TEST_F(InverseThreeHalvesParts, LimbComparisonAtAPowerOfTwo) {
  struct Case {
    std::uint64_t a, b;
    int n;
    int want;
  };
  constexpr auto two = [](int k) { return std::uint64_t{1} << k; };
  const Case cases[] = {
      {two(30) + 1, two(60) - two(30) + 1, 90, 1},  // 2^90 + 1
      {two(21) + 1, two(42) - two(21) + 1, 63, 1},  // 2^63 + 1
      {two(32) + 1, two(32) - 1, 64, -1},           // 2^64 − 1
      {two(47) + 1, two(47) - 1, 94, -1},           // 2^94 − 1
      {two(45), two(45), 90, 0},
      {two(63), two(63) + 1, 126, 1},        // 2^126 + 2^63, a middle limb
      {two(63), two(63) + two(62), 126, 1},  // 2^126 + 2^125, the top limb
      {1, 1, 0, 0},
      {3, 1, 1, 1},
      {two(63), 1, 64, -1},
      {two(63), 2, 63, 1},
  };
  for (const Case& c : cases) {
    three_halves::Wide product{c.a};
    product.multiply(c.b);
    EXPECT_EQ(product.compare_power_of_two(c.n), c.want)
        << std::hex << c.a << " * " << c.b << " vs 2^" << std::dec << c.n;
  }
  // Carried to the top of the ten limbs: (2^63 + 1)^2·2^63·2^63·2^17, just
  // above 2^269.
  three_halves::Wide wide{two(63) + 1};
  wide.multiply(two(63) + 1);
  wide.multiply(two(63));
  wide.multiply(two(63));
  wide.multiply(two(17));
  EXPECT_EQ(wide.compare_power_of_two(269), 1);
  EXPECT_EQ(wide.compare_power_of_two(270), -1);
}

// The polynomial's seed holds the fit Sollya certified (plus its own
// roundings), with either kind of product: a coefficient, the scaling or the
// centre got wrong leaves it far off somewhere in the range.
TEST_F(InverseThreeHalvesParts, SeedHoldsItsFitOverTheOrbitsRange) {
  const double limit = std::exp2(three_halves::seed::relative_error_log2) * (1 + 0x1p-20) + 0x1p-50;
  for (const double x : orbit_range_arguments(100'000)) {
    const auto root = static_cast<double>(1 / std::sqrt(static_cast<long double>(x)));
    EXPECT_LE(std::fabs(three_halves::seed_root<Power::exact_fma>(x) / root - 1), limit) << std::hexfloat << x;
    EXPECT_LE(std::fabs(three_halves::seed_root<Power::exact_dekker>(x) / root - 1), limit) << std::hexfloat << x;
  }
}

// On its range the orbit's path is usable everywhere and certain nearly
// everywhere; where it settles the result agrees with the exact decision.
TEST_F(InverseThreeHalvesParts, OrbitPathSettlesItsRange) {
  std::size_t uncertain = 0;
  for (const double x : orbit_range_arguments(200'000)) {
    const three_halves::Refined f = three_halves::refine<native_power>(x, three_halves::seed_root<native_power>(x));
    ASSERT_TRUE(f.usable) << std::hexfloat << x;
    uncertain += f.a.q + (f.a.c - f.bound) == f.a.q + (f.a.c + f.bound) ? 0 : 1;
    ASSERT_EQ(bits(inverse_three_halves(x)), bits(three_halves::decided(x))) << std::hexfloat << x;
  }
  EXPECT_LT(uncertain, 20U);
}

// Along each program's year, the hint the run carries extrapolates each
// next x^-1/2 to 2^-46 or better, so that the linear form takes every step
// but the first three, whose hints are not yet whole.
TEST_F(InverseThreeHalvesParts, RunsHintSeedsTheNextStepClosely) {
  for (const Program& program : programs::table) {
    std::vector<double> r2{eah_squared};
    run_orbit(program.settings, [&](const StepState& state) { r2.push_back(state.r2); });
    PowerHint hint{};
    std::size_t fallbacks = 0;
    for (const double x : r2) {
      fallbacks += three_halves::refine_linear<native_power>(x, three_halves::extrapolated(hint)).usable ? 0 : 1;
      ASSERT_EQ(bits(inverse_three_halves<native_power>(x, hint)), bits(inverse_three_halves(x)))
          << program.name << std::hexfloat << " " << x;
    }
    EXPECT_EQ(fallbacks, 3U) << program.name;
  }
}

// The paths the hinted power reports, counted.
std::array<std::size_t, 5> paths{};
struct CountingPaths {
  static void took(three_halves::Path path) { ++paths.at(static_cast<std::size_t>(path)); }
};
std::size_t taken(three_halves::Path path) { return paths.at(static_cast<std::size_t>(path)); }

// Anywhere in the fast range a smooth sequence fills its hint from the
// general path in three calls, and the extrapolation takes every call
// after: each named body's run (its perihelion within a quarter year but
// for the outer ones'), and sequences of x near the range's ends and
// between, slow as a run's or fast enough for the long form alone.
TEST_F(InverseThreeHalvesParts, HintSeedsAnywhereInTheFastRange) {
  struct Sequence {
    std::string name;
    std::vector<double> xs;
    bool slow;
  };
  std::vector<Sequence> sequences;
  for (const KnownBody& body : bodies()) {
    RunSettings settings = programs::simulator;
    settings.start = start_from_apsides(G, settings.central_mass, body.aphelion, body.perihelion).value();
    settings.span = 0.25 * 365.25 * 86400;
    Sequence s{std::string{body.name}, {settings.start.pos.sumsq()}, true};
    run_orbit(settings, [&](const StepState& state) { s.xs.push_back(state.r2); });
    sequences.push_back(std::move(s));
  }
  for (const double x0 : {0x1.0000000000001p-600, 0x1.8p-301, 0x1.3p-40, 1.0, 0x1.7p200, 0x1.6p599}) {
    for (const bool slow : {true, false}) {
      Sequence s{"x0 " + std::to_string(std::ilogb(x0)) + (slow ? " slow" : " fast"), {}, slow};
      for (int i = 0; i < 20'000; ++i) {
        // Within the range: the factor stays in [1, 1.4).
        const double t = slow ? i * 1e-5 : i * 3e-3;
        s.xs.push_back(x0 * (1.2 + 0.1999 * std::sin(t)));
      }
      sequences.push_back(std::move(s));
    }
  }
  for (const Sequence& s : sequences) {
    for (const bool dekker : {false, true}) {
      paths = {};
      PowerHint hint{};
      for (const double x : s.xs) {
        const double got = dekker ? three_halves::hinted<Power::exact_dekker, CountingPaths>(x, hint)
                                  : three_halves::hinted<Power::exact_fma, CountingPaths>(x, hint);
        ASSERT_EQ(bits(got), bits(inverse_three_halves(x))) << s.name << std::hexfloat << " " << x;
      }
      const std::size_t first =
          s.name == "earth" ? taken(three_halves::Path::polynomial) : taken(three_halves::Path::general);
      EXPECT_EQ(first, 3U) << s.name << (dekker ? " Dekker" : " FMA");
      EXPECT_EQ(taken(three_halves::Path::general) + taken(three_halves::Path::polynomial), 3U) << s.name;
      if (s.slow) {
        EXPECT_EQ(taken(three_halves::Path::linear), s.xs.size() - 3) << s.name << (dekker ? " Dekker" : " FMA");
      }
    }
  }
}

// The hinted form gives the pure form's result whatever the hint: good,
// poor, garbage, or two halves that disagree.
TEST_F(InverseThreeHalves, HintedFormIgnoresItsHint) {
  std::vector<double> xs = orbit_range_arguments(2'000);
  const std::vector<double> far = all_range_arguments(2'000);
  xs.insert(xs.end(), far.begin(), far.end());
  xs.insert(xs.end(), {0.0, -0.0, inf, -inf, nan, -1.0, 0x1p-1074, 0x1.fffffffffffffp1023, 4.0, 0x1p-600, 0x1p600});
  for (const double x : xs) {
    const double want = inverse_three_halves(x);
    for (const PowerHint& h : test::hint_kinds(x)) {
      for (const bool dekker : {false, true}) {
        PowerHint hint = h;
        const double got = dekker ? three_halves::hinted<Power::exact_dekker>(x, hint)
                                  : three_halves::hinted<Power::exact_fma>(x, hint);
        // The rare path on its own, as the hinted form takes it where the
        // linear form's rounding is uncertain: then the exact decision
        // picks the result even where q + c would have rounded right.
        const three_halves::Hinted rare =
            dekker ? three_halves::hinted_rare<Power::exact_dekker>(x, h.last, h.before, h.earlier)
                   : three_halves::hinted_rare<Power::exact_fma>(x, h.last, h.before, h.earlier);
        // And every path inline, as the other compiler's callers take it.
        PowerHint inline_hint = h;
        const double inlined = dekker ? three_halves::hinted_inline<Power::exact_dekker>(x, inline_hint)
                                      : three_halves::hinted_inline<Power::exact_fma>(x, inline_hint);
        if (std::isnan(want)) {
          ASSERT_TRUE(std::isnan(got)) << std::hexfloat << x;
          ASSERT_TRUE(std::isnan(rare.value)) << std::hexfloat << x;
          ASSERT_TRUE(std::isnan(inlined)) << std::hexfloat << x;
        } else {
          ASSERT_EQ(bits(got), bits(want)) << std::hexfloat << x << " hint " << h.last << " " << h.before;
          ASSERT_EQ(bits(rare.value), bits(want)) << std::hexfloat << x << " hint " << h.last << " " << h.before;
          ASSERT_EQ(bits(inlined), bits(want)) << std::hexfloat << x << " hint " << h.last << " " << h.before;
        }
        EXPECT_EQ(bits(inline_hint.last), bits(rare.root)) << std::hexfloat << x << " hint " << h.last;
        // The root it leaves seeds the next call, or is 0 where the general
        // path took an x off the fast range and the hint starts over.
        if (rare.root != 0) {
          EXPECT_LT(std::fabs(rare.root * std::sqrt(x) - 1), 0x1p-49) << std::hexfloat << x << " hint " << h.last;
          EXPECT_LT(std::fabs(hint.last * std::sqrt(x) - 1), 0x1p-49) << std::hexfloat << x << " hint " << h.last;
        } else {
          EXPECT_EQ(hint.last, 0) << std::hexfloat << x << " hint " << h.last;
        }
      }
    }
  }
}

// A row of calls as a force makes them, padded to whole lanes.
struct Row {
  explicit Row(std::vector<double> arguments) : x{std::move(arguments)}, n{x.size()} {
    x.resize(padded(n), 1);
    out.assign(x.size(), 0);
    last.assign(x.size(), 0);
    before.assign(x.size(), 0);
    earlier.assign(x.size(), 0);
  }
  template <Power products, class Watch = three_halves::Unwatched>
  void take() {
    three_halves::hinted_rows<products, Watch>(x.data(), out.data(), {last.data(), before.data(), earlier.data()}, n);
  }
  std::vector<double> x;
  std::size_t n;
  std::vector<double> out, last, before, earlier;
};

// The row form gives each call the pure form's result whatever its hint,
// with good, poor and garbage hints side by side in one row's lanes, the
// hard cases among them (whose rounding no lane settles), and leaves each
// call's hint as the one-call form does: shifted on with a root within
// 2^-49, or emptied.
TEST_F(InverseThreeHalves, RowFormIgnoresItsHints) {
  std::vector<double> xs = orbit_range_arguments(300);
  const std::vector<double> far = all_range_arguments(300);
  xs.insert(xs.end(), far.begin(), far.end());
  for (const test::HardCase& c : test::read_hard_cases(HELIOLOOP_HARD_CASES)) {
    xs.push_back(c.x);
  }
  xs.insert(xs.end(), {0.0, -0.0, inf, -inf, nan, -1.0, 0x1p-1074, 0x1.fffffffffffffp1023, 4.0, 0x1p-600, 0x1p600});
  if (xs.size() % three_halves::lane_count == 0) {
    xs.push_back(2.0);  // a row that ends inside its last lanes
  }
  const std::size_t kinds = test::hint_kinds(1.0).size();
  for (std::size_t shift = 0; shift < kinds; ++shift) {
    for (const bool dekker : {false, true}) {
      Row row{xs};
      for (std::size_t k = 0; k < xs.size(); ++k) {
        const PowerHint h = test::hint_kinds(xs[k])[(k + shift) % kinds];
        row.last[k] = h.last;
        row.before[k] = h.before;
        row.earlier[k] = h.earlier;
      }
      const Row given = row;
      dekker ? row.take<Power::exact_dekker>() : row.take<Power::exact_fma>();
      for (std::size_t k = 0; k < xs.size(); ++k) {
        const double x = xs[k];
        const double want = inverse_three_halves(x);
        if (std::isnan(want)) {
          ASSERT_TRUE(std::isnan(row.out[k])) << std::hexfloat << x;
        } else {
          ASSERT_EQ(bits(row.out[k]), bits(want)) << std::hexfloat << x << " hint " << given.last[k] << " kind "
                                                  << (k + shift) % kinds << (dekker ? " Dekker" : " FMA");
        }
        if (row.last[k] != 0) {
          EXPECT_LT(std::fabs(row.last[k] * std::sqrt(x) - 1), 0x1p-49) << std::hexfloat << x;
          EXPECT_EQ(bits(row.before[k]), bits(given.last[k])) << std::hexfloat << x;
          EXPECT_EQ(bits(row.earlier[k]), bits(given.before[k])) << std::hexfloat << x;
        } else {
          EXPECT_EQ(row.before[k], 0) << std::hexfloat << x;
          EXPECT_EQ(row.earlier[k], 0) << std::hexfloat << x;
        }
      }
    }
  }
}

// On a system's smooth pairs the lanes settle every call once the hints
// are filled: each pair's first three calls take the general path, the
// rest the long form in lanes (one by one, where no lanes are compiled).
TEST_F(InverseThreeHalvesParts, RowFormSettlesASmoothRunInItsLanes) {
  const std::vector<double> x0{0x1.3p-40, 1.0, 3.3e22, 0x1.7p200, 0x1.6p599, 7.7e7, 2.2e26};
  Row row{x0};
  paths = {};
  constexpr int calls = 2'000;
  for (int i = 0; i < calls; ++i) {
    for (std::size_t k = 0; k < x0.size(); ++k) {
      row.x[k] = x0[k] * (1.2 + 0.1999 * std::sin(i * 3e-3 + static_cast<double>(k)));
    }
    row.take<Power::exact_fma, CountingPaths>();
    for (std::size_t k = 0; k < x0.size(); ++k) {
      ASSERT_EQ(bits(row.out[k]), bits(inverse_three_halves(row.x[k]))) << i << " " << k;
    }
  }
  EXPECT_EQ(taken(three_halves::Path::general), 3 * x0.size());
#if defined(HELIOLOOP_HAS_LANES)
  EXPECT_EQ(taken(three_halves::Path::long_form), (calls - 3) * x0.size());
#endif
}

// Fused multiply-adds and Dekker's products are both exact: the same
// approximation to the bit, and the same results.
TEST_F(InverseThreeHalvesParts, FmaAndDekkerGiveTheSameBits) {
  for (const double x : fast_range_arguments(1'000'000)) {
    const three_halves::Approximation f = three_halves::approximate<Power::exact_fma>(x);
    const three_halves::Approximation d = three_halves::approximate<Power::exact_dekker>(x);
    ASSERT_EQ(bits(f.q), bits(d.q)) << std::hexfloat << x;
    ASSERT_EQ(bits(f.c), bits(d.c)) << std::hexfloat << x;
    ASSERT_EQ(bits(three_halves::power<Power::exact_fma>(x)), bits(three_halves::power<Power::exact_dekker>(x)));
  }
}

}  // namespace
}  // namespace helioloop
