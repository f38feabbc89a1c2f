#pragma once

// Small helpers the unit tests share.

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "reports/programs.hpp"

namespace helioloop::test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

inline std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The lines of a text, without their line feeds.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::stringstream in{text};
  for (std::string line; std::getline(in, line);) {
    all.push_back(line);
  }
  return all;
}

// Every field of a CSV row as a finite number, or nothing if one is not.
inline std::vector<double> csv_numbers(const std::string& row) {
  std::vector<double> values;
  std::stringstream fields{row};
  for (std::string field; std::getline(fields, field, ',');) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(field.c_str(), &end);
    if (field.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) {
      return {};
    }
    values.push_back(value);
  }
  return values;
}

// Arguments for a test's trace: each byte outside printable ASCII as \xNN,
// a long one cut.
inline std::string printable(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) {
    text += text.empty() ? "" : " ";
    for (std::size_t i = 0; i < arg.size() && i < 40; ++i) {
      const auto byte = static_cast<unsigned char>(arg[i]);
      if (byte >= 0x20 && byte < 0x7f) {
        text += static_cast<char>(byte);
      } else {
        static constexpr char hex[] = "0123456789abcdef";
        text += std::string{"\\x"} + hex[byte >> 4] + hex[byte & 15];
      }
    }
    text += arg.size() > 40 ? "..." : "";
  }
  return text;
}

// A value the compiler cannot see through: keeps it from folding a library
// call on a constant with its own rounding.
inline double opaque(double value) {
  volatile double kept = value;
  return kept;
}

}  // namespace helioloop::test

namespace helioloop {

// Parameterised tests show the program's name, not its bytes.
inline void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

}  // namespace helioloop
