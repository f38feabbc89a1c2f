#pragma once

// A long run's progress on standard error, where that is a terminal: one
// line overwritten in place, at most ten times a second, cleared at the end
// and before any other line goes to standard error. Shown only once the run
// looks like taking more than about two seconds; never where standard
// error is a pipe or a file, so that it never mixes into a log.

#include <cstdint>
#include <string>
#include <string_view>

namespace helioloop::tools {

class Progress {
 public:
  // shown: whether it may show at all (not --quiet, and stderr a terminal:
  // see on_terminal).
  Progress(std::string_view program, std::int64_t total_steps, bool shown);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  static bool on_terminal();

  // After each step, counted from 1; the clock is read only every few
  // thousand steps.
  void at(std::int64_t step) {
    if (shown_ && (step & check_mask) == 0) {
      check(step);
    }
  }

  // The line taken off the terminal, as before a message or at the end.
  void clear();

 private:
  static constexpr std::int64_t check_mask = 4095;

  void check(std::int64_t step);

  std::string program_;
  std::int64_t total_;
  bool shown_;
  double started_;  // s, on the monotonic clock
  double last_ = 0;
  std::size_t width_ = 0;  // of the line on the terminal now; 0 for none
};

}  // namespace helioloop::tools
