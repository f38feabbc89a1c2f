#pragma once

// Where a command or a developer tool writes its table, in whole rows
// (Output::rows), with the signals that end a process taken between rows.
//
// Standard output where no file is named or the name is "-". A FIFO, a
// device or another special file is opened and written directly (a FIFO
// nobody reads waits in open until a reader comes, as a shell's redirection
// does). A regular file, or one not there yet, is written under a temporary
// name beside it (".<name>.XXXXXX"), made durable with fsync and renamed
// over it once the table is whole: a run that fails or is ended by a signal
// removes the temporary and leaves the old file as it was. Only SIGKILL,
// which no process can catch, leaves the temporary behind, and the old file
// still intact. A symbolic link is followed: the file it names is replaced.

#include <optional>
#include <string>
#include <string_view>

#include "process/output.hpp"

namespace helioloop::tools {

class TableOutput {
 public:
  // A path that cannot be written ends the command at once with status 101
  // and one line on stderr.
  TableOutput(std::string_view program, const std::optional<std::string>& path);
  TableOutput(const TableOutput&) = delete;
  TableOutput& operator=(const TableOutput&) = delete;

  Output& out() { return out_; }

  // The rows still held written out and, for a regular file, the file
  // replaced; a failure on the way is an output fault (101).
  void finish();

 private:
  std::string program_;
  std::string name_;       // in diagnostics: stdout, or the path as given, quoted
  std::string path_;       // the file to replace, a link resolved; empty for stdout
  std::string temporary_;  // beside it; empty where written directly
  int fd_;
  Output out_;
};

}  // namespace helioloop::tools
