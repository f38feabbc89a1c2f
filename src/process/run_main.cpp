#include "process/run_main.hpp"

#include <string>

#include "process/ending.hpp"
#include "process/failure.hpp"
#include "process/output.hpp"
#include "process/start_up.hpp"

namespace helioloop {

namespace {

[[noreturn]] void end_with(const Failure& failure) {
  tell(failure.what());
  end_failed(failure.status());
}

}  // namespace

int run_main(std::string_view program, const std::function<int()>& body) {
  start_up(program);
  try {
    return body();
  } catch (const Answer& answer) {
    try {
      Output out{program, STDOUT_FILENO, ::write, "stdout", Output::Mode::rows};
      out.write(answer.what());
      out.flush();
    } catch (const Failure& failure) {
      end_with(failure);
    }
    return 0;
  } catch (const Failure& failure) {
    end_with(failure);
  }
}

}  // namespace helioloop
