#pragma once

// Every command line of the user commands and the developer tools, in
// getopt_long's long form: --name VALUE or --name=VALUE, the last of a
// repeated option counting; a name cut short where only one option starts so
// ("--ste" for --step); "--" ending the options. The options are those the
// command's --help lists, each on a line of its own that starts with two
// blanks and the option, a value's name after it where it takes one:
//   "  --step SECONDS   the step", "  --quiet   no progress".
// --help and --version throw the Answer (failure.hpp) that the process
// layer writes to stdout; a bad argument throws a Failure of status 2
// whose one line names it, quoted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // The next option's whole name with its dashes ("--step", for "--ste"
  // too), an operand where the command takes them (is_operand() then tells),
  // or an empty view after the last. --help and --version are answered
  // here: they throw the Answer.
  std::string_view next();
  bool is_operand() const { return operand_; }
  // The value of the option just read: the text after its '=', or the
  // argument that follows it.
  std::string_view value();
  // value() as a file name, refused where it is empty; "-" is stdout.
  std::string file_name();
  // For an option without a value: refuses "--summary=yes".
  void no_value() const;

  // A Failure of status 2: "<program>: <why> (try '<program> --help')".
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
  struct Option {
    std::string_view name;  // "--step"
    bool value;
  };
  // The option the argument's name (dashes, no '=') stands for, in full.
  const Option& option_named(std::string_view given);

  const Command& command_;
  std::vector<Option> options_;
  int argc_;
  const char* const* argv_;
  int index_ = 1;
  bool options_ended_ = false;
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
