#pragma once

// Where a command or a developer tool writes its table, in whole rows
// (Output::rows), with the signals that end a process taken between rows.
//
// Standard output where no file is named, the name is "-", or the name is
// standard output's own open file (/dev/stdout, /dev/fd/1, the file it was
// redirected to, which may be a log it appends to). A FIFO, a device or
// another special file is opened and written directly (a FIFO nobody reads
// waits in open until a reader comes, as a shell's redirection does). A
// regular file, or one not there yet, is written under a temporary name
// beside it (".<name>.XXXXXX", the name shortened where that would pass the
// system's limit on a name), made durable with fsync and renamed over it
// once the table is whole: a run that fails or is ended by a signal removes
// the temporary and leaves the old file as it was. Only SIGKILL, which no
// process can catch, leaves the temporary behind, and the old file still
// intact. A symbolic link is followed as a shell's redirection follows it:
// the file it names is replaced, or made where it does not exist yet, and a
// loop of links is refused ("Too many levels of symbolic links").

#include <optional>
#include <string>
#include <string_view>

#include "process/output.hpp"

namespace helioloop::tools {

class TableOutput {
 public:
  // A path that cannot be written throws a Failure of status 101.
  TableOutput(std::string_view program, const std::optional<std::string>& path);
  TableOutput(const TableOutput&) = delete;
  TableOutput& operator=(const TableOutput&) = delete;
  // Unfinished, the temporary is removed and the rows still held dropped.
  ~TableOutput();

  Output& out() { return out_; }

  // The rows still held written out and, for a regular file, the file
  // replaced; a failure on the way is an output fault (a Failure, 101).
  void finish();

 private:
  int open_destination(const std::optional<std::string>& path);

  std::string program_;
  std::string name_;       // in diagnostics: stdout, or the path as given, quoted
  std::string path_;       // the file to replace, a link resolved; empty for stdout
  std::string temporary_;  // beside it; empty where written directly
  bool finished_ = false;
  int fd_;
  Output out_;
};

}  // namespace helioloop::tools
