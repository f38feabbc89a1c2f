#pragma once

#include <string_view>

namespace helioloop {

// The status of a process that ran out of memory: a failure like any other
// to a caller, and neither success (0) nor a lost report (101).
inline constexpr int out_of_memory_status = 1;

// Runs before a driver's own code. Puts the null device in place of each of
// descriptors 0–2 that is closed, so the report of a program started with
// stdout closed goes nowhere instead of into a file it opens later, and
// ignores SIGPIPE and SIGXFSZ, so a vanished reader or a file-size limit is
// an ordinary write error instead of a signal death. Aborts if either cannot
// be done, after one line on stderr where stderr is open:
//   helioloop: cannot open /dev/null in place of closed descriptor 0: Too many open files (os error 24)
//
// From then on an allocation that fails, or an exception the runtime has no
// memory to throw, ends the process with out_of_memory_status after
//   helioloop: out of memory
// on stderr, written without allocating; whole lines already written stay,
// text held for an unfinished line is dropped. A Failure or an Answer
// (failure.hpp) that escapes a main which does not call run_main ends the
// process as run_main ends it, without the unwinding.
void start_up(std::string_view program);

}  // namespace helioloop
