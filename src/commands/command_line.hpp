#pragma once

// Every command line of the user commands and the developer tools, in GNU's
// long form: --name VALUE or --name=VALUE, the last of a repeated option
// counting; --help and --version answered on stdout with status 0. A bad
// argument ends the command with exactly one line on stderr that names it,
// quoted, and status 2.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace helioloop::tools {

inline constexpr int usage_status = 2;

// A decimal or exponent-form number and nothing else: an optional '-',
// digits with an optional point, an optional exponent; no blanks, no '+',
// no hex, no "inf" or "nan". Read by strtod in the C locale (these
// commands never set another), which gives the nearest double.
struct Decimal {
  enum class Kind { number, not_a_number, overflow, underflow };
  Kind kind;
  double value;  // for number; a subnormal is a number
};
Decimal decimal(std::string_view text);

struct Command {
  const char* name;
  std::string help;       // the whole --help text, "Usage: <name> ..." first
  bool operands = false;  // takes arguments that are no options
};

class CommandLine {
 public:
  CommandLine(const Command& command, int argc, const char* const* argv);

  // The next option's name with its dashes ("--step"), an operand where the
  // command takes them (is_operand() then tells), or an empty view after
  // the last. --help and --version are answered here and end the command.
  std::string_view next();
  bool is_operand() const { return operand_; }
  // The value of the option just read: the text after its '=', or the
  // argument that follows it.
  std::string_view value();
  // value() as a file name, refused where it is empty; "-" is stdout.
  std::string file_name();
  // For an option without a value: refuses "--summary=yes".
  void no_value() const;

  // "<program>: <why> (try '<program> --help')" on stderr, and status 2.
  [[noreturn]] void refuse(std::string_view why) const;
  // "<option> '<value>': <why>".
  [[noreturn]] void refuse_value(std::string_view option, std::string_view value, std::string_view why) const;
  // A value decimal() reads as no number, or out of a double's range:
  // "--step '1e400' overflows a double".
  [[noreturn]] void refuse_number(std::string_view option, std::string_view value, Decimal::Kind kind) const;
  // The option or operand just read, "unknown option '--x'" or
  // "unexpected argument 'x'".
  [[noreturn]] void refuse_unknown() const;

 private:
  const Command& command_;
  int argc_;
  const char* const* argv_;
  int index_ = 1;
  std::string_view name_;
  std::optional<std::string_view> attached_;
  bool operand_ = false;
};

// For a tool that takes no argument but --help and --version.
void take_no_arguments(const Command& command, int argc, const char* const* argv);

// text in single quotes as GNU's quotearg quotes it for a message: control
// characters, backslashes, quotes and bytes that are no UTF-8 escaped
// ("\n", "\033", "\\", "\'"), so that it is one line and nothing reaches a
// terminal raw. A text longer than longest_quoted bytes is shown by its
// first quoted_start or so (not cutting a UTF-8 character) and its length:
// "'1000...0'... (100000 bytes)".
inline constexpr std::size_t longest_quoted = 80;
inline constexpr std::size_t quoted_start = 64;
std::string quote(std::string_view text);

// "<program> (helioloop) <version>": the --version line.
std::string version_line(std::string_view program);

}  // namespace helioloop::tools
