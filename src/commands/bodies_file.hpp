#pragma once

// A bodies file: CSV with one header row naming the columns
//   name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s
// in any order, each once, then one body a row: its name, GM (G times its
// mass, 0 for a test particle) and its position and velocity in one
// inertial frame, in SI units. Fields are split at commas and taken as
// they are, with no quoting and no blanks trimmed; a line may end in CR as
// well as LF, a UTF-8 byte-order mark before the header is skipped, and
// empty lines are skipped.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "dynamics/system.hpp"

namespace helioloop::tools {

// The column names, in the order a written file has them.
inline constexpr const char* bodies_columns[] = {"name", "gm_m3_s2", "x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s"};
// Their header row, "name,gm_m3_s2,...".
std::string bodies_header();

// Why a file is no system, and the line (counted from 1) it was found on;
// for a fault of the whole (too few bodies, none massive) the last line.
struct BodiesFault {
  std::size_t line;
  std::string why;
};

// The system a bodies file's text describes, or its first fault. Beyond the
// form: every number finite, no name twice, no GM below 0, two bodies or
// more, at least one with a GM above 0, and no two at one place unless both
// are test particles (which pull nothing).
std::variant<System, BodiesFault> read_bodies(std::string_view text);

}  // namespace helioloop::tools
