#pragma once

#include <functional>
#include <string_view>

#include "process/failure.hpp"

namespace helioloop {

// A command's process, for its main: start_up under its name, then body,
// whose status it returns. An Answer is written to standard output as a
// table is (a full non-blocking one waited for), and the process ends in 0.
// A Failure's line goes to standard error, and the process ends with its
// status after the undo (ending.hpp). Nothing else is caught: an exception
// that escapes is a fault of the code, for the runtime to name.
int run_main(std::string_view program, const std::function<int()>& body);

// The same ends, for the runtime's terminate handler (start_up.cpp), where
// a Failure or an Answer leaves a main that does not call run_main: the
// line and the status, or the answer and 0.
[[noreturn]] void end_with(const Failure& failure);
[[noreturn]] void end_with(std::string_view program, const Answer& answer);

}  // namespace helioloop
