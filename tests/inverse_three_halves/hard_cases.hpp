#pragma once

// The power's hard cases, as hard_cases.txt lists them for the unit test and
// the MPFR check: one argument a line, the bits of x and of its correctly
// rounded x^-1.5 in hex first; the rest of the line, and lines starting with
// #, say how the case was found.

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace helioloop::test {

struct HardCase {
  double x;
  double y;
};

// Empty if the file cannot be read or a line is not a case.
inline std::vector<HardCase> read_hard_cases(const std::string& path) {
  std::ifstream in{path};
  std::vector<HardCase> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    if (std::sscanf(line.c_str(), "%" SCNx64 " %" SCNx64, &x, &y) != 2) {
      return {};
    }
    cases.push_back({std::bit_cast<double>(x), std::bit_cast<double>(y)});
  }
  return cases;
}

}  // namespace helioloop::test
