#pragma once

// How a command ends early without ending the process itself: the libraries
// throw these, and only the process layer (run_main) says them and ends the
// process. A caller of its own (a test, a module for another language)
// catches them and goes on.

#include <stdexcept>
#include <string>

namespace helioloop {

// A run that cannot go on: the status to end with, and the one line that
// says why, its program's name first, without the line feed:
//   helioloop-orbit: failed printing to stdout: Broken pipe (os error 32)
class Failure : public std::runtime_error {
 public:
  Failure(int status, const std::string& line) : std::runtime_error{line}, status_{status} {}
  [[nodiscard]] int status() const noexcept { return status_; }

 private:
  int status_;
};

// The answer to --help or --version: the whole text for standard output, and
// then success.
class Answer : public std::runtime_error {
 public:
  explicit Answer(const std::string& text) : std::runtime_error{text} {}
};

}  // namespace helioloop
