#pragma once

// printf's conversions into a string, for the tools, which print through the
// programs' own writer and so fail on a lost write as the programs do.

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

}  // namespace helioloop::tools
