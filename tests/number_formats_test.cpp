/*
 * Checks the decimal text of format_e, format_f and format_i, used for a report's figures. Fixed
 * tables of expected strings pin down zeros, ties, carries, extremes and special values; each
 * table goes through check, which picks the formatter by Form. For long expansions and for a large
 * sample of doubles the expected text comes from printf instead, with its exponent rewritten to
 * the report's layout. The two sources disagree on purpose in one case, a half formatted with no
 * decimals, so the table states it and the sampled comparison leaves it out.
 */
#include "reports/number_formats.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace helioloop {
namespace {

using test::inf;
using test::nan;
constexpr double dbl_max = std::numeric_limits<double>::max();
constexpr double min_subnormal = std::numeric_limits<double>::denorm_min();
// The double just below the smallest normal one, 2.2250738585072014e-308.
constexpr double max_subnormal = 2.2250738585072009e-308;

enum class Form { e, f };

struct Case {
  Form form;
  double value;
  // Digits after the point, not significant digits: 5 at precision 2 in form e is 5.00e0, three
  // digits in all.
  int precision;
  const char* text;
};

std::string format(Form form, double value, int precision) {
  return form == Form::e ? format_e(value, precision) : format_f(value, precision);
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A failure prints the value in hexadecimal floating point, which identifies the exact double
    // where a short decimal could hide the bits that decide a rounding.
    EXPECT_EQ(format(c.form, c.value, c.precision), c.text)
        << (c.form == Form::e ? "E(" : "F(") << c.precision << ") of " << std::hexfloat << c.value;
  }
}

// glibc's printf rounds exactly from the binary value, in the default
// rounding mode to nearest with ties to even: the reference for the digits.
// Only the layout differs: printf writes e+05 where the report writes e5.
std::string printf_reference(Form form, double value, int precision) {
  // printf may put a sign on a NaN, while the report writes NaN with neither sign nor digits.
  if (std::isnan(value)) {
    return "NaN";
  }
  // The longest fixed text is a sign, 309 integer digits, a point, the decimals and the
  // terminating null: precision + 312 characters, so 400 spare ones prevent truncation.
  std::vector<char> text(static_cast<std::size_t>(precision) + 400);
  std::snprintf(text.data(), text.size(), form == Form::e ? "%.*e" : "%.*f", precision, value);
  std::string out{text.data()};
  const std::size_t e = out.find('e');
  if (form == Form::f || std::isinf(value) || e == std::string::npos) {
    return out;
  }
  // Parsing drops the plus sign and the padding zero: 5.00e+00 becomes 5.00e0, and e-05 becomes
  // e-5.
  const long exponent = std::strtol(out.c_str() + e + 1, nullptr, 10);
  return out.substr(0, e + 1) + std::to_string(exponent);
}

TEST(FormatExamples, TheReportsOwnFigures) {
  check({
      {Form::e, 1.521e11, 6, "1.521000e11"},
      {Form::e, 1.47095e11, 6, "1.470950e11"},
      {Form::e, 29291.245568309667, 6, "2.929125e4"},  // cut off, not rounded, it would be 2.929124e4
      {Form::e, 30287.898643325065, 6, "3.028790e4"},
      {Form::e, -2.649179163880079e33, 6, "-2.649179e33"},
      {Form::e, 6.6743e-11, 6, "6.674300e-11"},
      {Form::e, 5, 2, "5.00e0"},
      {Form::e, 5, 0, "5e0"},
      {Form::e, 29291.245568309667, 3, "2.929e4"},
      {Form::e, 1.521e11, 5, "1.52100e11"},
      {Form::f, 10, 2, "10.00"},
      {Form::f, 6.6697e-6, 7, "0.0000067"},
      {Form::f, 100, 3, "100.000"},
      {Form::f, 109.015, 3, "109.015"},
  });
}

// -0.0 compares equal to 0.0, so a sign taken from value < 0 would fail here.
TEST(FormatZero, SignedZeros) {
  check({
      {Form::e, 0.0, 6, "0.000000e0"},
      {Form::e, 0.0, 0, "0e0"},
      {Form::e, -0.0, 6, "-0.000000e0"},
      {Form::e, -0.0, 0, "-0e0"},
      {Form::f, 0.0, 0, "0"},
      {Form::f, 0.0, 2, "0.00"},
      {Form::f, -0.0, 2, "-0.00"},
      {Form::f, -0.0, 0, "-0"},
      // A negative value that rounds to zero keeps its sign.
      {Form::f, -0.001, 2, "-0.00"},
      {Form::f, -0.4, 0, "-0"},
  });
}

// Each value is a binary fraction that lies exactly halfway between two results, so the last kept
// digit decides: 1.25 stays at 1.2 because 2 is even, 1.375 goes up to 1.38 because 7 is odd.
TEST(FormatTies, ToEvenAtEveryPosition) {
  check({
      {Form::e, 1.25, 1, "1.2e0"},
      {Form::e, 1.375, 2, "1.38e0"},
      {Form::e, 2.5, 0, "2e0"},
      {Form::e, 3.5, 0, "4e0"},
      {Form::e, 125, 1, "1.2e2"},
      {Form::e, 135, 1, "1.4e2"},
      {Form::e, -1.25, 1, "-1.2e0"},
      // The last digit of 1 + 2⁻⁵²'s exact expansion is a 5.
      {Form::e, 1 + 0x1p-52, 51, "1.000000000000000222044604925031308084726333618164062e0"},
      {Form::f, 1.5, 0, "2"},
      {Form::f, 2.5, 0, "2"},
      {Form::f, 3.5, 0, "4"},
      {Form::f, -2.5, 0, "-2"},
      {Form::f, 0.125, 2, "0.12"},
      {Form::f, 0.375, 2, "0.38"},
      {Form::f, 0x1p-10, 9, "0.000976562"},
  });
}

// The exception to ties to even: with no decimals, 0.5 gives 1 where the even neighbour would be
// 0. At one decimal, or in form e, the 5 itself is kept and nothing is rounded.
TEST(FormatTies, HalfWithNoDigitKeptRoundsAwayFromZero) {
  check({
      {Form::f, 0.5, 0, "1"},
      {Form::f, -0.5, 0, "-1"},
      {Form::f, 0.5, 1, "0.5"},
      {Form::e, 0.5, 0, "5e-1"},
  });
}

// Working from the short decimal 2.675 would see a tie and give 2.68. The 0.1 rows ask for digits
// past the 17th significant one, where the short decimal would supply only zeros.
TEST(FormatRounding, FromTheBinaryValueNotItsShortImage) {
  // 2.675 is 2.67499999999999982236431605997495353221893310546875.
  check({
      {Form::f, 2.675, 2, "2.67"},
      {Form::f, 1.005, 2, "1.00"},
      {Form::e, 1.0005, 3, "1.000e0"},
      {Form::e, 0.1, 20, "1.00000000000000005551e-1"},
      {Form::f, 0.1, 30, "0.100000000000000005551115123126"},
  });
}

// In form e a carry out of the leading digit must raise the exponent and keep the digit count:
// 9.9999996 rounds to 10.000000 and is written 1.000000e1. In form f it adds an integer digit
// instead, as 999.5 to 1000.
TEST(FormatCarries, IntoTheNextPowerOfTen) {
  check({
      {Form::e, 9.9999996, 6, "1.000000e1"},
      {Form::e, 9.96, 1, "1.0e1"},
      {Form::e, -9.99, 1, "-1.0e1"},
      {Form::e, 9.9999996e-5, 6, "1.000000e-4"},
      {Form::e, 9.5, 0, "1e1"},
      {Form::f, 999.5, 0, "1000"},
      {Form::f, 9.5, 0, "10"},
      {Form::f, 0.96, 1, "1.0"},
      {Form::f, -99.999, 2, "-100.00"},
  });
}

// 2^70 and 1e23 exceed a 64-bit integer, so their integer parts need wider arithmetic; the double
// nearest 1e23 lies below it, hence the run of nines.
TEST(FormatExtremes, SubnormalsAndHugeValues) {
  check({
      {Form::e, min_subnormal, 6, "4.940656e-324"},
      {Form::e, min_subnormal, 0, "5e-324"},
      {Form::e, -min_subnormal, 2, "-4.94e-324"},
      {Form::e, max_subnormal, 3, "2.225e-308"},
      {Form::f, min_subnormal, 2, "0.00"},
      {Form::f, -min_subnormal, 2, "-0.00"},
      {Form::e, dbl_max, 20, "1.79769313486231570815e308"},
      {Form::e, 1e-300, 0, "1e-300"},
      {Form::f, 0x1p70, 3, "1180591620717411303424.000"},
      {Form::f, 1e23, 0, "99999999999999991611392"},
  });
}

TEST(FormatExtremes, PrecisionBeyondTheExactExpansion) {
  // Digits past a double's own expansion are zeros; checked against printf
  // at precisions far past the differential test's.
  const double values[] = {min_subnormal, max_subnormal, 0.1, 1e308, dbl_max, -3.0e-200, 0x1p-1000};
  for (double value : values) {
    // In form f the smallest subnormal's first nonzero digit is the 324th decimal, so 330 shows
    // seven of its digits; its expansion ends at the 1074th, so 1100 reaches the zeros beyond.
    for (int precision : {40, 330, 767, 1100}) {
      EXPECT_EQ(format_e(value, precision), printf_reference(Form::e, value, precision)) << value;
      EXPECT_EQ(format_f(value, precision), printf_reference(Form::f, value, precision)) << value;
    }
  }
  // The largest double is about 1.8e308: 309 integer digits, and no point at precision 0.
  EXPECT_EQ(format_f(dbl_max, 0).size(), 309u);
}

TEST(FormatSpecials, NaNAndInfinities) {
  for (int precision : {0, 6, 20}) {
    for (Form form : {Form::e, Form::f}) {
      EXPECT_EQ(format(form, nan, precision), "NaN");
      EXPECT_EQ(format(form, -nan, precision), "NaN");
      EXPECT_EQ(format(form, inf, precision), "inf");
      EXPECT_EQ(format(form, -inf, precision), "-inf");
    }
  }
}

TEST(FormatInteger, PlainDecimal) {
  EXPECT_EQ(format_i(3155760), "3155760");
  EXPECT_EQ(format_i(0), "0");
  EXPECT_EQ(format_i(-42), "-42");
  // The minimum has no positive counterpart in 64 bits, so negating it before writing the digits
  // would overflow.
  EXPECT_EQ(format_i(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

// A million doubles against printf at precisions 0 to 20: half of them raw
// bit patterns (subnormals, NaNs, infinities, every exponent), half in the
// range a report shows. Under an emulator a tenth of them: there the tables
// above carry the risk, and a million would take most of the suite's time.
#ifdef HELIOLOOP_EMULATED
constexpr int differential_doubles = 100'000;
#else
constexpr int differential_doubles = 1'000'000;
#endif

TEST(FormatDifferential, AgreesWithPrintfOnManyDoubles) {
  // The fixed seed gives the same doubles on every run of a build, so a failure can be repeated.
  std::mt19937_64 rng{20261221};
  std::uniform_real_distribution<double> decade{-30.0, 35.0};
  int failures = 0;
  // The limit keeps a broad failure from flooding the log. It is tested between doubles, so one
  // that fails in both forms can take the count from 9 to 11.
  for (int i = 0; i < differential_doubles && failures < 10; ++i) {
    double value = 0;
    if (i % 2 == 0) {
      value = std::bit_cast<double>(rng());
    } else {
      // Drawing the exponent uniformly gives every decade from 1e-30 to 1e35 the same weight;
      // drawing the value itself would leave almost only the largest.
      value = std::pow(10.0, decade(rng)) * ((rng() & 1) ? -1 : 1);
    }
    const int precision = static_cast<int>(rng() % 21);
    for (Form form : {Form::e, Form::f}) {
      // printf rounds this tie to 0 and the report's format to 1, as
      // HalfWithNoDigitKeptRoundsAwayFromZero requires.
      if (form == Form::f && precision == 0 && std::fabs(value) == 0.5) {
        continue;
      }
      const std::string ours = format(form, value, precision);
      const std::string reference = printf_reference(form, value, precision);
      if (ours != reference) {
        ++failures;
        ADD_FAILURE() << std::hexfloat << value << " at " << precision << ": " << ours << " vs " << reference;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace helioloop
