#pragma once

#include <iterator>
#include <vector>

#include "binaries.hpp"
#include "reports/programs.hpp"

namespace helioloop::test {

// Every binary the project builds: the three programs, then the tools and
// the user commands with the arguments of a short run.
inline std::vector<Binary> every_binary() {
  std::vector<Binary> all;
  for (const Program& program : programs::table) {
    all.push_back({program.name, {}});
  }
  all.insert(all.end(), std::begin(tools), std::end(tools));
  return all;
}

}  // namespace helioloop::test
