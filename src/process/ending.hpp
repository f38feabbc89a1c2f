#pragma once

// How a process that has not succeeded ends: a failure status, or a signal
// from outside, with what it must undo first (a command's unfinished output
// file) done on the way.

namespace helioloop {

// What to undo before any end but success, one of each kind: the command's
// unfinished output file, and its progress line on the terminal. Each is
// async-signal-safe, as it may run in a signal handler; nullptr takes one
// back.
enum class Undo { output_file, progress_line };
void undo_at_end(Undo kind, void (*undo)() noexcept);
// That undo at once, and taken back: as tell() clears the progress line
// before its own.
void undo_now(Undo kind);

// The undo, then _Exit(status).
[[noreturn]] void end_failed(int status);

// From here on a signal that ends a process by default (SIGHUP, SIGINT,
// SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, ...) still ends it by that
// signal, after the undo; one that arrives while text is handed to the
// system waits for the end of the row being written, and so does every
// signal after it, the first then ending the process. A signal ignored at
// start stays ignored. The programs' reports keep the signals' own
// dispositions and never call this.
void end_signals_between_rows();

// For the writer, around a hand-over of whole rows: a signal that came
// during it is taken by take_deferred_signal, at a row's end.
void begin_hand_over();
void end_hand_over();
bool signal_deferred();
[[noreturn]] void take_deferred_signal();

}  // namespace helioloop
