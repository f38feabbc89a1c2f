#include "command_line.hpp"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "output.hpp"

namespace helioloop::tools {

CommandLine::CommandLine(std::string_view program, int argc, const char* const* argv)
    : program_{program}, argc_{argc}, argv_{argv} {}

std::string_view CommandLine::next() {
  if (index_ >= argc_) {
    return {};
  }
  const std::string_view argument = argv_[index_++];
  if (argument.size() <= 2 || argument.substr(0, 2) != "--") {
    refuse("unexpected argument '" + std::string{argument} + "'");
  }
  const std::size_t equals = argument.find('=');
  name_ = argument.substr(0, equals);
  attached_.reset();
  if (equals != std::string_view::npos) {
    attached_ = argument.substr(equals + 1);
  }
  return name_;
}

std::string_view CommandLine::value() {
  if (attached_) {
    return *attached_;
  }
  if (index_ >= argc_) {
    refuse("option '" + std::string{name_} + "' needs a value");
  }
  return argv_[index_++];
}

std::string CommandLine::file_name() {
  std::string name{value()};
  if (name.empty()) {
    refuse("option '" + std::string{name_} + "' needs a file name");
  }
  return name;
}

void CommandLine::no_value() const {
  if (attached_) {
    refuse("option '" + std::string{name_} + "' takes no value");
  }
}

void CommandLine::answer_help_and_version(std::string_view name, std::string_view help_text) const {
  if (name != "--help" && name != "--version") {
    return;
  }
  no_value();
  // Through the programs' writer: a lost answer fails as a lost report does.
  Output out{program_};
  out.write(name == "--help" ? std::string{help_text} : version_line(program_) + "\n");
  out.flush();
  std::exit(0);
}

void CommandLine::refuse(std::string_view why) const {
  tell(program_ + ": " + std::string{why} + " (try '" + program_ + " --help')");
  std::exit(usage_status);
}

void CommandLine::refuse_value(std::string_view value, std::string_view why) const {
  refuse(std::string{name_} + " '" + std::string{value} + "': " + std::string{why});
}

std::optional<double> decimal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

int open_for_writing(std::string_view program, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd == -1) {
    tell(std::string{program} + ": cannot open " + path + " for writing: " + os_error_text(errno));
    std::exit(Output::failure_status);
  }
  return fd;
}

std::string version_line(std::string_view program) { return std::string{program} + " (helioloop) " HELIOLOOP_VERSION; }

}  // namespace helioloop::tools
