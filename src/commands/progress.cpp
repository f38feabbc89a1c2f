#include "commands/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "commands/formatted.hpp"
#include "process/ending.hpp"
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

void to_stderr(const char* text, std::size_t size) {
  // Progress is no output the run depends on: a failed write is let be.
  static_cast<void>(write_all(::write, STDERR_FILENO, text, size));
}

// The line on the terminal now, for a clear that may run in a signal
// handler or before another line (ending.hpp): no allocation there.
char blank[160];
volatile std::sig_atomic_t shown_width = 0;

void blank_out(std::size_t width) {
  const std::size_t size = std::min(width + 2, sizeof blank);
  std::fill_n(blank, size, ' ');
  blank[0] = '\r';
  blank[size - 1] = '\r';
  to_stderr(blank, size);
}

void clear_shown() noexcept {
  blank_out(static_cast<std::size_t>(shown_width));
  shown_width = 0;
}

}  // namespace

// A total of at least 1 keeps the divisions in check defined.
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
  line.insert(0, 1, '\r');
  shown_width = static_cast<std::sig_atomic_t>(width_);
  undo_at_end(Undo::progress_line, clear_shown);
  to_stderr(line.data(), line.size());
}

void Progress::clear() {
  if (width_ != 0) {
    // Already cleared where a line went to stderr since.
    undo_now(Undo::progress_line);
    width_ = 0;
  }
}

}  // namespace helioloop::tools
