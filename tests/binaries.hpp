#pragma once

// The binaries the project builds beside its three programs, each with
// arguments that make a short run, for the tests that run every one of them.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace helioloop::test {

struct Binary {
  const char* name;
  std::vector<std::string> args;
};

inline void PrintTo(const Binary& binary, std::ostream* os) { *os << binary.name; }

inline const Binary tools[] = {
    {"helioloop-runhex", {}},
    {"helioloop-margins", {}},
    {"helioloop-orbit", {"--step", "1000"}},
    {"helioloop-study", {"--table", "years"}},
};

// "helioloop-runhex" as a test's instance name: helioloop_runhex.
inline std::string instance_name(const Binary& binary) {
  std::string name = binary.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace helioloop::test
