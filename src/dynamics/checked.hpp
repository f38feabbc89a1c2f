#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace helioloop {

// A value, or the one-line text that says why there is none: what input
// checks hand back instead of throwing, for the caller to prefix with the
// option or field it came from.
template <class T>
class Checked {
 public:
  Checked(T value) : value_{std::move(value)} {}  // NOLINT(google-explicit-constructor): a value is a success

  static Checked failure(std::string why) { return Checked{std::move(why), 0}; }

  [[nodiscard]] bool ok() const { return value_.has_value(); }
  [[nodiscard]] const T& value() const { return *value_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  Checked(std::string why, int /*tag*/) : error_{std::move(why)} {}

  std::optional<T> value_;
  std::string error_;
};

// A figure as an error text names it: the shortest digits that read back
// as the same double ("1.521e+11", "-0", "inf"), and "nan" for any NaN.
inline std::string shortest(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return {buffer.data(), end};
}

}  // namespace helioloop
