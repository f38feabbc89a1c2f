#pragma once

// The tools' numeric arguments: a whole decimal number in the range of long
// (or of the type asked for) and nothing else, so that an overflowing or
// padded argument is a usage error instead of a value strtol saturated or
// skipped to.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace helioloop::tools {

template <typename Integer = long>
std::optional<Integer> whole_number(std::string_view text) {
  Integer value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace helioloop::tools
