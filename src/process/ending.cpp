#include "process/ending.hpp"

#include <signal.h>

#include <csignal>
#include <cstdlib>

namespace helioloop {

namespace {

constexpr int undo_kinds = 2;
void (*volatile undos[undo_kinds])() noexcept = {};
volatile std::sig_atomic_t handing_over = 0;
volatile std::sig_atomic_t deferred = 0;

void undo() {
  for (int kind = 0; kind < undo_kinds; ++kind) {
    if (void (*const each)() noexcept = undos[kind]; each != nullptr) {
      each();
    }
  }
}

// Ends the process by the signal's own default action, so that a caller
// sees the signal's usual status (143 for SIGTERM) and core where it dumps.
// Within the handler the signal is blocked: it is then delivered, by its
// default action, as the handler returns.
[[noreturn]] void end_by(int signal) {
  undo();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::abort();  // a default action that does not end the process: none of those caught
}

extern "C" void on_ending_signal(int signal) {
  // A second signal is no less able to cut a row than the first.
  if (handing_over != 0) {
    if (deferred == 0) {
      deferred = signal;
    }
    return;
  }
  undo();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void undo_at_end(Undo kind, void (*undo)() noexcept) { undos[static_cast<int>(kind)] = undo; }

void undo_now(Undo kind) {
  if (void (*const each)() noexcept = undos[static_cast<int>(kind)]; each != nullptr) {
    undos[static_cast<int>(kind)] = nullptr;
    each();
  }
}

void end_failed(int status) {
  undo();
  std::_Exit(status);
}

void end_signals_between_rows() {
  static constexpr int ending[] = {
      SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
#ifdef SIGIO
      SIGIO,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };
  // Each handler runs with the others held off, so that two signals never
  // interleave in it.
  sigset_t all_ending;
  sigemptyset(&all_ending);
  for (const int signal : ending) {
    sigaddset(&all_ending, signal);
  }
  for (const int signal : ending) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) {
      continue;  // ignored by whoever started the process: it stays so
    }
    struct sigaction handled {};
    handled.sa_handler = on_ending_signal;
    handled.sa_mask = all_ending;
    // No SA_RESTART: a write blocked on a full pipe returns, so that the
    // signal is taken at once when no row is cut.
    handled.sa_flags = 0;
    ::sigaction(signal, &handled, nullptr);
  }
}

void begin_hand_over() { handing_over = 1; }

void end_hand_over() {
  handing_over = 0;
  if (deferred != 0) {
    take_deferred_signal();
  }
}

bool signal_deferred() { return deferred != 0; }

void take_deferred_signal() { end_by(deferred); }

}  // namespace helioloop
