/*
 * Turns the text of a bodies file into a System, or into the first fault found with its line. The
 * header gives a map from each known column to its place in a row, and every later row is split
 * and read through that map, so the file's column order is free while the code works in the order
 * of bodies_columns. Each row is checked in full before its body is added. Only when all rows have
 * passed are the count of bodies and the system as a whole judged.
 */
#include "commands/bodies_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "commands/command_line.hpp"

namespace helioloop::tools {

namespace {

// The values are later picked by position in bodies_columns (1 the GM, 2 to 4 the position, 5 to 7
// the velocity), so reordering that list means changing read_bodies too.
constexpr std::size_t columns = std::size(bodies_columns);

// The fields are views into the line, not copies. Empty fields are kept: "a,,b" gives three, and
// "a," gives two, the last empty.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) {
      return fields;
    }
    at = comma + 1;
  }
}

// Where each column is in a row, from the header, or why the header is none.
std::variant<std::array<std::size_t, columns>, std::string> header_of(std::string_view line) {
  // One past the last column, so it cannot be a real place: a header with more names than columns
  // must hold an unknown or repeated one, and is refused before such a place is stored.
  constexpr std::size_t absent = columns;
  std::array<std::size_t, columns> at{};
  at.fill(absent);
  const std::vector<std::string_view> names = fields_of(line);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto* const known = std::find(std::begin(bodies_columns), std::end(bodies_columns), names[i]);
    if (known == std::end(bodies_columns)) {
      return "unknown column " + quote(names[i]) + "; the columns are " + bodies_header();
    }
    std::size_t& column = at[static_cast<std::size_t>(known - std::begin(bodies_columns))];
    if (column != absent) {
      return "column " + quote(names[i]) + " twice";
    }
    column = i;
  }
  for (std::size_t c = 0; c < columns; ++c) {
    if (at[c] == absent) {
      return "no column " + quote(bodies_columns[c]) + "; the columns are " + bodies_header();
    }
  }
  return at;
}

// A field's number, or why it is none.
std::variant<double, std::string> number_of(std::string_view column, std::string_view text) {
  const Decimal d = decimal(text);
  const std::string named = std::string{column} + " " + quote(text);
  switch (d.kind) {
    case Decimal::Kind::number:
      return d.value;
    case Decimal::Kind::overflow:
      return named + " is not finite: it overflows a double";
    case Decimal::Kind::underflow:
      return named + " is below the smallest positive double";
    case Decimal::Kind::not_a_number:
      break;
  }
  // "inf", "nan" and their kin: numbers of a kind, but none a body can have.
  const std::string terminated{text};
  // strtod needs a terminated string, which a view into the file does not give.
  char* end = nullptr;
  const double value = std::strtod(terminated.c_str(), &end);
  if (!text.empty() && end == terminated.c_str() + terminated.size() && !std::isfinite(value)) {
    return named + " is not finite";
  }
  return named + " is not a decimal number";
}

// Why a name cannot be taken, or nothing.
std::optional<std::string> bad_name(std::string_view name) {
  if (name.empty()) {
    return "the name is empty";
  }
  for (const char c : name) {
    // As a signed char, a byte of a UTF-8 letter would be negative and pass for a control
    // character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"') {
      return "name " + quote(name) + " holds a quote or a control character";
    }
  }
  return std::nullopt;
}

}  // namespace

std::string bodies_header() {
  std::string all;
  for (const char* name : bodies_columns) {
    all += all.empty() ? "" : ",";
    all += name;
  }
  return all;
}

std::variant<System, BodiesFault> read_bodies(std::string_view text) {
  if (text.substr(0, 3) == "\xef\xbb\xbf") {
    text.remove_prefix(3);
  }
  std::optional<std::array<std::size_t, columns>> at;
  System system;
  // Kept in step with system.bodies, so that a body's index in a fault leads back to its line.
  std::vector<std::size_t> lines;  // each body's
  // The keys are views into `text`, which outlasts the map; the values are line numbers.
  std::map<std::string_view, std::size_t> named;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line = text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    start = feed == std::string_view::npos ? text.size() : feed + 1;
    // Counted before empty lines are skipped, so the numbers match the file's own lines.
    ++number;
    // Before the test for an empty line, so that a bare CR LF counts as one.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      continue;
    }
    if (!at) {
      auto header = header_of(line);
      if (auto* why = std::get_if<std::string>(&header)) {
        return BodiesFault{number, std::move(*why)};
      }
      at = std::get<0>(header);
      continue;
    }
    const std::vector<std::string_view> fields = fields_of(line);
    // Must come before any lookup through `at`, whose places run up to columns - 1.
    if (fields.size() != columns) {
      return BodiesFault{number, std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                                     " where the header has " + std::to_string(columns) + " columns"};
    }
    const std::string_view name = fields[(*at)[0]];
    if (auto why = bad_name(name)) {
      return BodiesFault{number, std::move(*why)};
    }
    if (const auto seen = named.find(name); seen != named.end()) {
      return BodiesFault{number, quote(name) + " is named again: first on line " + std::to_string(seen->second)};
    }
    named.emplace(name, number);
    double v[columns] = {};
    for (std::size_t c = 1; c < columns; ++c) {
      auto value = number_of(bodies_columns[c], fields[(*at)[c]]);
      if (auto* why = std::get_if<std::string>(&value)) {
        return BodiesFault{number, std::move(*why)};
      }
      v[c] = std::get<double>(value);
    }
    // -0 is not below 0 and passes here.
    if (v[1] < 0) {
      return BodiesFault{number, std::string{bodies_columns[1]} + " " + quote(fields[(*at)[1]]) +
                                     ": GM is below 0, and a body's mass cannot be"};
    }
    // -0 as 0: a test particle either way, and no sign to carry into sums.
    const double gm = v[1] == 0 ? 0 : v[1];
    system.bodies.push_back(Body{std::string{name}, gm, Vect3d{v[2], v[3], v[4]}, Vect3d{v[5], v[6], v[7]}});
    lines.push_back(number);
  }
  if (!at) {
    // Text without a single line leaves the count at 0, while lines are counted from 1.
    return BodiesFault{std::max<std::size_t>(number, 1), "no header: the file is empty"};
  }
  if (system.bodies.size() < 2) {
    return BodiesFault{number, system.bodies.empty() ? "no bodies: a system needs two or more"
                                                     : "one body: a system needs two or more"};
  }
  // The faults of the whole, as the engine finds them; the rows' own are
  // found above, on their lines.
  if (const std::optional<SystemFault> f = fault(system)) {
    if (f->kind == SystemFault::Kind::same_place) {
      // Reported on the second body's line, with the first's in the message.
      return BodiesFault{lines[f->second], quote(system.bodies[f->second].name) + " is at the same place as " +
                                               quote(system.bodies[f->first].name) + " (line " +
                                               std::to_string(lines[f->first]) + ")"};
    }
    return BodiesFault{number, f->kind == SystemFault::Kind::no_massive_body
                                   ? "no body has a GM above 0: test particles alone feel no force"
                                   : describe(*f, system)};
  }
  return system;
}

}  // namespace helioloop::tools
