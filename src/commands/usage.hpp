#pragma once

// A tool's answer to --help and to an argument it does not take, as a user
// command gives them: the usage on stdout with status 0, or the usage line
// on stderr with status 2.

#include <optional>
#include <string_view>

#include "output.hpp"

namespace helioloop::tools {

inline constexpr int usage_status = 2;

// The usage line, then what the tool does, through the programs' writer: a
// lost --help fails as a lost report does.
inline int help(std::string_view program, std::string_view usage, std::string_view what) {
  Output out{program};
  out.line(usage);
  out.line(what);
  return 0;
}

inline int refuse(std::string_view usage) {
  tell(usage);
  return usage_status;
}

// For a tool that takes no argument: its status where argv holds --help or
// anything else, or nothing where it has no argument and is to run.
inline std::optional<int> answer_arguments(int argc, char** argv, std::string_view program, std::string_view usage,
                                           std::string_view what) {
  if (argc == 2 && std::string_view{argv[1]} == "--help") {
    return help(program, usage, what);
  }
  if (argc > 1) {
    return refuse(usage);
  }
  return std::nullopt;
}

}  // namespace helioloop::tools
