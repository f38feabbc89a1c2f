/*
 * Formats report numbers with std::to_chars and then adjusts what the report wants differently.
 * Values that are not finite are settled first by special; the rest go through digits, after which
 * format_e rewrites the exponent.
 */
#include "reports/number_formats.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace helioloop {

namespace {

const char* special(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  return nullptr;
}

// room must cover the longest possible result; the string is then cut to where to_chars stopped.
std::string digits(double value, std::chars_format form, int precision, std::size_t room) {
  std::string text(room, '\0');
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value, form, precision).ptr;
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

}  // namespace

std::string format_e(double value, int precision) {
  if (const char* text = special(value)) {
    return text;
  }
  precision = std::max(precision, 0);
  // "-d." + digits + "e-324"
  std::string text = digits(value, std::chars_format::scientific, precision, static_cast<std::size_t>(precision) + 16);
  // to_chars writes the exponent as e+NN or e-NN with at least two digits.
  const std::size_t e = text.find('e');
  int exponent = 0;
  const char* first = text.data() + e + 1;
  // from_chars accepts a '-' but no '+', hence the skip. Reading the exponent as an int drops
  // leading zeros: "+11" gives 11 and "-09" gives -9.
  std::from_chars(*first == '+' ? first + 1 : first, text.data() + text.size(), exponent);
  text.resize(e + 1);
  return text + std::to_string(exponent);
}

std::string format_f(double value, int precision) {
  if (const char* text = special(value)) {
    return text;
  }
  precision = std::max(precision, 0);
  // to_chars would round this tie to the even 0.
  if (precision == 0 && std::fabs(value) == 0.5) {
    return std::signbit(value) ? "-1" : "1";
  }
  // "-" + up to 309 integer digits + "." + digits
  return digits(value, std::chars_format::fixed, precision,
                static_cast<std::size_t>(precision) + std::numeric_limits<double>::max_exponent10 + 4);
}

std::string format_i(std::int64_t value) { return std::to_string(value); }

}  // namespace helioloop
