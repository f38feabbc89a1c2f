#include "process/run_main.hpp"

#include <cstdlib>
#include <string>

#include "process/ending.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"

namespace helioloop {

namespace {

// The answer on stdout, written as a table is; a failure to is a Failure.
// Out of line, so that its writer takes no room under the command's own
// frames, which a small stack must hold (docs/output-faults.md).
[[gnu::noinline]] void answer_with(std::string_view program, const Answer& answer) {
  Output out{program, STDOUT_FILENO, ::write, "stdout", Output::Mode::rows};
  out.write(answer.what());
  out.flush();
}

}  // namespace

void end_with(const Failure& failure) {
  tell(failure.what());
  end_failed(failure.status());
}

void end_with(std::string_view program, const Answer& answer) {
  try {
    answer_with(program, answer);
  } catch (const Failure& failure) {
    end_with(failure);
  }
  std::_Exit(0);
}

int run_main(std::string_view program, const std::function<int()>& body) {
  start_up(program);
  try {
    return body();
  } catch (const Answer& answer) {
    try {
      answer_with(program, answer);
    } catch (const Failure& failure) {
      end_with(failure);
    }
    return 0;
  } catch (const Failure& failure) {
    end_with(failure);
  }
}

}  // namespace helioloop
