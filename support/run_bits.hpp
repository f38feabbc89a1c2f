#pragma once

#include <cstdio>
#include <string>

#include "dynamics/orbit.hpp"

namespace helioloop::support {

// Every field of a run as a hex float, every bit shown, one field to a
// line, so a comparison of two runs names the field that differs:
//   maxr 0x1.1b4f0a6a5b6c4p+37
//   ...
//   iterations 3155760
inline std::string run_bits(const RunResult& r, char separator = '\n') {
  std::string text;
  const auto field = [&](const char* name, double value) {
    char hex[64];
    std::snprintf(hex, sizeof hex, "%s %a", name, value);
    text += hex;
    text += separator;
  };
  field("maxr", r.maxr);
  field("minr", r.minr);
  field("maxv", r.maxv);
  field("minv", r.minv);
  field("maxe", r.maxe);
  field("mine", r.mine);
  text += "iterations " + std::to_string(r.iterations);
  return text;
}

}  // namespace helioloop::support
