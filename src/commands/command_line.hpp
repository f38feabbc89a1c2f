#pragma once

// The user commands' command lines in GNU's long form: --name VALUE or
// --name=VALUE, a repeated option's last value winning. A bad one ends the
// command with one line on stderr that names it, and status 2.

#include <optional>
#include <string>
#include <string_view>

namespace helioloop::tools {

class CommandLine {
 public:
  static constexpr int usage_status = 2;

  CommandLine(std::string_view program, int argc, const char* const* argv);

  // The next option's name with its dashes ("--step"), or an empty view after
  // the last. An argument that is no option is refused.
  std::string_view next();
  // The value of the option just read: the text after its '=', or the
  // argument that follows it.
  std::string_view value();
  // value() as a file name, refused where it is empty.
  std::string file_name();
  // For an option without a value: refuses "--summary=yes".
  void no_value() const;
  // --help and --version, answered on stdout with status 0; any other name
  // is left to the caller.
  void answer_help_and_version(std::string_view name, std::string_view help_text) const;

  // "<program>: <why> (try '<program> --help')" on stderr, and status 2.
  [[noreturn]] void refuse(std::string_view why) const;
  // The option just read and its value, with why that value is refused.
  [[noreturn]] void refuse_value(std::string_view value, std::string_view why) const;

 private:
  std::string program_;
  int argc_;
  const char* const* argv_;
  int index_ = 1;
  std::string_view name_;
  std::optional<std::string_view> attached_;
};

// A decimal or exponent-form number and nothing else: no blanks, no '+',
// nothing after it. "nan" and "inf" are numbers here; callers check.
std::optional<double> decimal(std::string_view text);

// A descriptor of path opened for writing, created or emptied: an output
// fault, so a path that cannot be written ends the command at once with
// status 101 and one line on stderr.
int open_for_writing(std::string_view program, const std::string& path);

// "<program> (helioloop) <version>": the --version line.
std::string version_line(std::string_view program);

}  // namespace helioloop::tools
