#pragma once

// The options that set a run's method, start and masses, as helioloop-orbit
// takes them and helioloop-study's search too: each option's value checked
// once all are in, a bad one refused with one line and status 2.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "dynamics/orbit.hpp"

namespace helioloop::tools {

class CommandLine;

// The last text given of each option.
struct RunTexts {
  std::optional<std::string_view> method, form;
  std::optional<std::string_view> body, aphelion, perihelion, axis, eccentricity, state;
  std::optional<std::string_view> central_mass, gm, body_mass;
};

// The option just read and its value taken where it is one of these; false
// for any other.
bool take_run_option(CommandLine& line, std::string_view name, RunTexts& texts);

// The method, form, start and masses from the texts, each checked: the
// start's radius, speed and energy must be numbers a double holds.
void set_run(const CommandLine& line, const RunTexts& texts, RunSettings& settings);

// The help's lines for these options, and the rule on giving them.
std::string run_options_help();
std::string run_options_rules();

// A number from its option's text where ok(value), else refused with why;
// a negative number below the smallest double is refused with why too.
double option_number(const CommandLine& line, std::string_view option, std::string_view text, bool (*ok)(double),
                     std::string_view why);
bool positive(double v);
bool not_negative(double v);

// "--name 'text'" where given, else empty.
std::string given(std::string_view option, const std::optional<std::string_view>& text);

// At most one of the groups of options given: two are refused as both
// setting what.
void at_most_one(const CommandLine& line, std::initializer_list<std::string> groups, std::string_view what);

}  // namespace helioloop::tools
