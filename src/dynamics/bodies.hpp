#pragma once

#include <span>
#include <string_view>

#include "dynamics/checked.hpp"

namespace helioloop {

// A body that orbits the Sun: its apsides and its mass.
struct KnownBody {
  std::string_view name;
  double perihelion;  // m
  double aphelion;    // m
  double mass;        // kg
};

// mercury, venus, earth, mars, jupiter, saturn, uranus, neptune, halley, in
// that order. The earth's figures are the model's eph, eah and earthmass,
// so that the earth's start is the default one.
std::span<const KnownBody> bodies();

// The body of that name (lower case, as listed), or a text that names the
// known ones.
Checked<KnownBody> body_named(std::string_view name);

}  // namespace helioloop
