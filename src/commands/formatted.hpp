#pragma once

// printf's conversions into a string, for the tools, which print through the
// programs' own writer and so fail on a lost write as the programs do.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace helioloop::tools {

// Formats once into a buffer on the stack, and a second time only for a
// text longer than it: a row of numbers is written millions of times.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
  char line[256];
  const int size = std::snprintf(line, sizeof line, format, args...);
  if (size <= 0) {
    return {};
  }
  if (static_cast<std::size_t>(size) < sizeof line) {
    return std::string(line, static_cast<std::size_t>(size));
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// A figure as printf's %.17g writes it (to_chars with a precision is
// specified so), in a few bytes of stack where printf takes kilobytes: rows
// are written from within a run, help texts from within the parse, and a
// small stack holds both. Any NaN is "nan", as the pages say, where glibc
// shows its sign: the sign of a NaN that an operation makes is the
// processor's (0/0 is −NaN on x86, +NaN on ARM), and the output must not be.
inline void append_figure(std::string& text, double value) {
  if (std::isnan(value)) {
    text += "nan";
    return;
  }
  char digits[32];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr);
}

}  // namespace helioloop::tools
