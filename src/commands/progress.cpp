#include "commands/progress.hpp"

#include <unistd.h>

#include "commands/formatted.hpp"
#include "process/output.hpp"
#include "process/timing.hpp"

namespace helioloop::tools {

namespace {

double now() {
  const timespec t = monotonic_now();
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr double first_look = 0.25;  // s, before which the pace is not judged
constexpr double long_run = 2;       // s
constexpr double interval = 0.1;     // s between updates

void to_stderr(const std::string& text) {
  // Progress is no output the run depends on: a failed write is let be.
  static_cast<void>(write_all(::write, STDERR_FILENO, text.data(), text.size()));
}

}  // namespace

Progress::Progress(std::string_view program, std::int64_t total_steps, bool shown)
    : program_{program}, total_{total_steps > 0 ? total_steps : 1}, shown_{shown}, started_{shown ? now() : 0} {}

Progress::~Progress() { clear(); }

bool Progress::on_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void Progress::check(std::int64_t step) {
  const double t = now();
  const double spent = t - started_;
  if (width_ == 0) {
    const double expected = spent * static_cast<double>(total_) / static_cast<double>(step);
    if (spent < first_look || expected < long_run) {
      return;
    }
  } else if (t - last_ < interval) {
    return;
  }
  last_ = t;
  const double done = static_cast<double>(step) / static_cast<double>(total_);
  const double left = spent / done - spent;
  std::string line = formatted("%s: %3.0f%% of %lld steps, about %.0f s left", program_.c_str(), done * 100,
                               static_cast<long long>(total_), left);
  const std::size_t width = line.size();
  if (width < width_) {
    line.append(width_ - width, ' ');
  }
  width_ = width > width_ ? width : width_;
  to_stderr("\r" + line);
}

void Progress::clear() {
  if (width_ != 0) {
    std::string blank(width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    to_stderr(blank);
    width_ = 0;
  }
}

}  // namespace helioloop::tools
