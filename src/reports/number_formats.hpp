#pragma once

#include <cstdint>
#include <string>

namespace helioloop {

// The report's number formats. Digits are rounded to nearest, ties to even,
// from the exact binary value, for any precision. NaN prints as "NaN" (never
// signed), infinities as "inf" and "-inf". A set sign bit always prints "-",
// so negative zero and negatives that round to zero keep their sign.

// E(p): one digit, p decimals, "e", the exponent without "+" or leading zeros.
//   1.521e11 in E(6)            -> 1.521000e11
//   6.6743e-11 in E(6)          -> 6.674300e-11
//   5 in E(0)                   -> 5e0
//   9.9999996 in E(6)           -> 1.000000e1   (the carry moves the exponent)
//   -0.0 in E(6)                -> -0.000000e0
std::string format_e(double value, int precision);

// F(p): the integer part without grouping, p decimals.
//   6.6697e-6 in F(7)           -> 0.0000067
//   2.5 in F(0)                 -> 2            (tie to even)
//   0.5 in F(0)                 -> 1            (the one tie rounded away from zero)
//   -0.0 in F(2)                -> -0.00
std::string format_f(double value, int precision);

// I: plain decimal. -42 -> -42
std::string format_i(std::int64_t value);

}  // namespace helioloop
