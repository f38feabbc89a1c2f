#pragma once

// printf's conversions into a string, for the tools, which print through the
// programs' own writer and so fail on a lost write as the programs do.

#include <cstdio>
#include <string>

namespace helioloop::tools {

template <typename... Args>
std::string formatted(const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) {
    return {};
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

}  // namespace helioloop::tools
