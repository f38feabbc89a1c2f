/*
 * Parses a command's arguments against the options its own help text lists, and words the messages
 * for bad ones. The constructor reads the option table off the help. Each next() then steps
 * through argv, resolves a shortened name against that table, and leaves the name, any text after
 * '=' and the operand flag in members that value(), no_value() and the refusals read, so value()
 * belongs right after the next() that returned its option. The refusals end in refuse(), which
 * throws. decimal() checks a number's syntax itself before strtod sees it.
 */
#include "commands/command_line.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "process/failure.hpp"

namespace helioloop::tools {

namespace {

bool option_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

// Keeps a reference to command, and options_ holds views into its help text, so the Command and
// argv must outlive this object.
CommandLine::CommandLine(const Command& command, int argc, const char* const* argv)
    : command_{command}, argc_{argc}, argv_{argv} {
  const std::string_view help = command.help;
  const auto listed = [&](std::string_view name) {
    for (const Option& option : options_) {
      if (option.name == name) {
        return true;
      }
    }
    return false;
  };
  for (std::size_t line = 0; line < help.size();) {
    const std::size_t end = std::min(help.find('\n', line), help.size());
    const std::string_view text = help.substr(line, end - line);
    line = end + 1;
    // Exactly two blanks: a description continued on a deeper-indented line is not taken for an
    // option, even where it begins with one.
    if (text.substr(0, 4) != "  --") {
      continue;
    }
    std::size_t after = 4;
    while (after < text.size() && option_character(text[after])) {
      ++after;
    }
    const std::string_view name = text.substr(2, after - 2);
    // A bare "--" is no option, and of a name listed twice the first line settles whether it takes
    // a value. In "  --step SECONDS" after is 8, text[8] is a blank and text[9] is 'S', so it
    // does; a second blank there means the description begins.
    if (name.size() > 2 && !listed(name)) {
      options_.push_back({name, after + 1 < text.size() && text[after] == ' ' && text[after + 1] != ' '});
    }
  }
  // next() answers these two by name, but only after option_named() has found them, so they must
  // be in the table even where the help leaves them out.
  for (const std::string_view always : {"--help", "--version"}) {
    if (!listed(always)) {
      options_.push_back({always, false});
    }
  }
}

const CommandLine::Option& CommandLine::option_named(std::string_view given) {
  if (given.size() <= 2) {
    refuse_unknown();  // "--=x": no name at all
  }
  std::vector<const Option*> starting;
  for (const Option& option : options_) {
    // A full name wins at once, even where it also starts a longer one.
    if (option.name == given) {
      return option;
    }
    if (option.name.substr(0, given.size()) == given) {
      starting.push_back(&option);
    }
  }
  if (starting.empty()) {
    refuse_unknown();
  }
  if (starting.size() > 1) {
    std::string candidates;
    for (const Option* option : starting) {
      candidates += ' ';
      candidates += quote(option->name);
    }
    refuse("option " + quote(given) + " is ambiguous; possibilities:" + candidates);
  }
  return *starting.front();
}

std::string_view CommandLine::next() {
  while (index_ < argc_) {
    const std::string_view argument = argv_[index_++];
    // Text attached to the option before would otherwise be returned by value() for this one.
    attached_.reset();
    name_ = argument;
    // Only the first "--" ends the options; a second one is an operand.
    if (argument == "--" && !options_ended_) {
      options_ended_ = true;
      continue;
    }
    // Set ahead of the refusals below, as refuse_unknown() picks its wording by it. "-" and "-x"
    // count as operands, and after "--" so does "--step".
    operand_ = options_ended_ || argument.size() <= 2 || argument.substr(0, 2) != "--";
    if (operand_) {
      // An empty one too: the caller would take it for the end.
      if (!command_.operands || argument.empty()) {
        refuse_unknown();
      }
      return argument;
    }
    const std::size_t equals = argument.find('=');
    // Cut before the lookup, so that an unknown "--x=1" is reported as '--x'.
    name_ = argument.substr(0, equals);
    if (equals != std::string_view::npos) {
      attached_ = argument.substr(equals + 1);
    }
    const Option& option = option_named(name_);
    name_ = option.name;
    // Comes before the answers below, so "--help=x" is refused rather than answered.
    if (!option.value) {
      no_value();
    }
    if (name_ == "--help") {
      throw Answer{command_.help};
    }
    if (name_ == "--version") {
      throw Answer{version_line(command_.name) + "\n"};
    }
    return name_;
  }
  return {};
}

std::string_view CommandLine::value() {
  if (attached_) {
    return *attached_;
  }
  // Without '=' the following argument is taken whatever it looks like: in "--step --quiet" the
  // value is "--quiet". Each such call consumes one more argument, so call it once an option.
  if (index_ >= argc_) {
    refuse("option " + quote(name_) + " needs a value");
  }
  return argv_[index_++];
}

std::string CommandLine::file_name() {
  std::string name{value()};
  if (name.empty()) {
    refuse("option " + quote(name_) + " needs a file name");
  }
  return name;
}

void CommandLine::no_value() const {
  if (attached_) {
    refuse("option " + quote(name_) + " takes no value");
  }
}

void CommandLine::refuse(std::string_view why) const {
  const std::string program = command_.name;
  throw Failure{usage_status, program + ": " + std::string{why} + " (try '" + program + " --help')"};
}

void CommandLine::refuse_value(std::string_view option, std::string_view value, std::string_view why) const {
  refuse(std::string{option} + " " + quote(value) + ": " + std::string{why});
}

void CommandLine::refuse_number(std::string_view option, std::string_view value, Decimal::Kind kind) const {
  const char* const why = kind == Decimal::Kind::overflow    ? " overflows a double"
                          : kind == Decimal::Kind::underflow ? " is below the smallest positive double"
                                                             : " is not a decimal number";
  refuse(std::string{option} + " " + quote(value) + why);
}

void CommandLine::refuse_unknown() const {
  refuse((operand_ ? "unexpected argument " : "unknown option ") + quote(name_));
}

// The answers to --help and --version leave next() as exceptions, so whatever it returns here, an
// operand or another option the help lists, is refused.
void take_no_arguments(const Command& command, int argc, const char* const* argv) {
  CommandLine line{command, argc, argv};
  if (!line.next().empty()) {
    line.refuse_unknown();
  }
}

namespace {

// The length of the UTF-8 sequence at text[at], or 0 where the bytes there
// are none, or encode a C1 control character.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    if (lead == 0xc2 && at + 1 < text.size() && byte(at + 1) < 0xa0) {
      return 0;  // U+0080 to U+009F
    }
  } else if (lead >= 0xe0 && lead <= 0xef) {
    // The second byte's range is narrowed for some leads: after 0xe0 and 0xf0 it shuts out
    // overlong forms, after 0xed the surrogates, and after 0xf4 code points past U+10FFFF. Later
    // bytes take the full 0x80 to 0xbf.
    length = 3;
    low = lead == 0xe0 ? 0xa0 : 0x80;
    high = lead == 0xed ? 0x9f : 0xbf;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;
    high = lead == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string quote(std::string_view text) {
  if (text.size() > longest_quoted) {
    // Its start is enough to know it by; a line of a hundred kilobytes is not.
    std::size_t cut = quoted_start;
    // Steps back while the first byte left out continues a character, so that the cut falls before
    // its lead byte. The cut is at most quoted_start, below longest_quoted, so the call below does
    // not shorten again.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
      --cut;
    }
    return quote(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
  }
  std::string quoted = "'";
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      if (const std::size_t length = utf8_length(text, at); length > 0) {
        quoted.append(text.substr(at, length));
        at += length;
        continue;
      }
    }
    // One byte is consumed even where it begins a bad sequence; the bytes after it are judged
    // afresh. U+0085, the bytes 0xc2 0x85, comes out as \302\205.
    ++at;
    constexpr std::string_view letters = "abtnvfr";  // \a is 7, \r is 13
    if (c >= 7 && c <= 13) {
      quoted += '\\';
      quoted += letters[c - 7];
    } else if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      // Always three octal digits, so that a digit following in the text cannot be read as part of
      // the escape: 27 gives 0, 3, 3, hence \033.
      quoted += '\\';
      quoted += static_cast<char>('0' + (c >> 6));
      quoted += static_cast<char>('0' + ((c >> 3) & 7));
      quoted += static_cast<char>('0' + (c & 7));
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -?(digits[.digits]|.digits)([eE][+-]?digits)?
bool decimal_syntax(std::string_view text) {
  std::size_t at = text.substr(0, 1) == "-" ? 1 : 0;
  std::size_t digits = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    ++digits;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && is_digit(text[at]); ++at) {
      ++digits;
    }
  }
  // Digits on either side of the point count together, so "5." and ".5" pass while "", "-" and "."
  // fail.
  if (digits == 0) {
    return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    std::size_t exponent = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
      ++exponent;
    }
    if (exponent == 0) {
      return false;
    }
  }
  return at == text.size();
}

}  // namespace

Decimal decimal(std::string_view text) {
  if (!decimal_syntax(text)) {
    return {Decimal::Kind::not_a_number, 0};
  }
  // strtod needs a terminating null, which a view does not promise.
  const std::string terminated{text};
  // strtod sets errno only on an error and never clears it, so an earlier ERANGE would be mistaken
  // for this number's.
  errno = 0;
  const double value = std::strtod(terminated.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) {
    return {Decimal::Kind::overflow, value};
  }
  // ERANGE alone is not enough, as strtod may set it for a subnormal too, which is kept as a
  // number. A written zero such as "0e-999" raises no ERANGE and is a number as well.
  if (errno == ERANGE && value == 0) {
    return {Decimal::Kind::underflow, value};
  }
  return {Decimal::Kind::number, value};
}

std::string version_line(std::string_view program) { return std::string{program} + " (helioloop) " HELIOLOOP_VERSION; }

}  // namespace helioloop::tools
