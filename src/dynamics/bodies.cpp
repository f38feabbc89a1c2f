#include "dynamics/bodies.hpp"

#include <array>
#include <string>

#include "dynamics/orbit.hpp"

namespace helioloop {

namespace {

constexpr double million_km = 1e9;   // m
constexpr double au = 149597870700;  // m, the astronomical unit (IAU 2012, exact)

// The planets: NASA's Planetary Fact Sheet, metric (D. R. Williams,
// NSSDCA, NASA Goddard), perihelion and aphelion in 10^6 km, mass in
// 10^24 kg. The earth: the model's own figures. Halley's comet (1P/Halley):
// perihelion q 0.575158 AU and aphelion Q 35.28491 AU (e 0.9679221,
// a 17.93003 AU, P 75.924 years), JPL's Horizons solution JPL#74 of epoch
// 1968-Feb-21; mass 2.2e14 kg, the estimate from the Vega and Giotto
// encounters of 1986 (Sagdeev et al., 1988).
constexpr std::array<KnownBody, 9> table{{
    {"mercury", 46.0 * million_km, 69.8 * million_km, 0.330e24},
    {"venus", 107.5 * million_km, 108.9 * million_km, 4.87e24},
    {"earth", eph, eah, earthmass},
    {"mars", 206.7 * million_km, 249.3 * million_km, 0.642e24},
    {"jupiter", 740.6 * million_km, 816.4 * million_km, 1898e24},
    {"saturn", 1357.6 * million_km, 1506.5 * million_km, 568e24},
    {"uranus", 2732.7 * million_km, 3001.4 * million_km, 86.8e24},
    {"neptune", 4471.1 * million_km, 4558.9 * million_km, 102e24},
    {"halley", 0.575158 * au, 35.28491 * au, 2.2e14},
}};

}  // namespace

std::span<const KnownBody> bodies() { return table; }

Checked<KnownBody> body_named(std::string_view name) {
  std::string known;
  for (const KnownBody& b : table) {
    if (b.name == name) {
      return b;
    }
    known += known.empty() ? "" : ", ";
    known += b.name;
  }
  return Checked<KnownBody>::failure("no body is named \"" + std::string{name} + "\" (known: " + known + ")");
}

}  // namespace helioloop
