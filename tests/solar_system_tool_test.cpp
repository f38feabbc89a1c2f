// helioloop-system on the solar system: the default start is DE405's J2000
// table to the bit, its rows dated; --relativity changes the run and the
// summary's energy, which it then keeps; --epoch dates a bodies file's rows.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launch.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using test::lines;

test::Outcome system_run(std::vector<std::string> args) {
  test::Launch launch;
  launch.args = std::move(args);
  return test::run(std::string{HELIOLOOP_TOOLS_DIR} + "/helioloop-system", launch);
}

std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> all;
  std::stringstream in{row};
  for (std::string field; std::getline(in, field, ',');) {
    all.push_back(field);
  }
  return all;
}

TEST(SolarSystem, StartIsTheDe405Table) {
  const test::Outcome ran = system_run({"--steps", "0"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> rows = lines(ran.out);
  std::ifstream in{HELIOLOOP_SOLAR_SYSTEM_CSV};
  std::vector<std::string> table;
  for (std::string line; std::getline(in, line);) {
    table.push_back(line);
  }
  ASSERT_EQ(rows.size(), table.size());
  EXPECT_EQ(rows[0], "time_days,jd_tdb,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> row = fields(rows[i]);
    const std::vector<std::string> body = fields(table[i]);
    ASSERT_EQ(row.size(), 9U);
    EXPECT_EQ(row[0], "0");
    EXPECT_EQ(row[1], "2451545");
    EXPECT_EQ(row[2], body[0]);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(std::stod(row[3 + k]), std::stod(body[2 + k])) << rows[i];
    }
  }
}

// A month at 1800 s: the relativistic summary's energy is the first
// post-Newtonian one, some 10⁻⁸ from the Newtonian at the start, and it
// keeps it as the Newtonian run keeps its own.
TEST(SolarSystem, RelativityIsItsOwnEnergy) {
  std::vector<std::vector<double>> summaries;
  for (const bool relativity : {false, true}) {
    std::vector<std::string> args{"--method", "yoshida4", "--step", "1800", "--days", "30", "--summary", "--energies"};
    if (relativity) {
      args.emplace_back("--relativity");
    }
    const test::Outcome ran = system_run(args);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::vector<std::string> rows = lines(ran.out);
    ASSERT_EQ(rows.size(), 2U);
    summaries.push_back(test::csv_numbers(rows[1]));
    ASSERT_EQ(summaries.back().size(), 7U) << rows[1];
  }
  const std::vector<double>& newtonian = summaries[0];
  const std::vector<double>& relativistic = summaries[1];
  const double shift = std::abs(relativistic[5] - newtonian[5]) / std::abs(newtonian[5]);
  EXPECT_GT(shift, 1e-9);
  EXPECT_LT(shift, 1e-7);
  EXPECT_LT(std::abs(relativistic[3]), 1e-13);
  EXPECT_NE(relativistic[6], newtonian[6]);
}

TEST(SolarSystem, EpochDatesABodiesFilesRows) {
  const std::string epoch = "2440400.5";
  const test::Outcome ran = system_run(
      {"--bodies", HELIOLOOP_SOLAR_SYSTEM_CSV, "--epoch", epoch, "--step", "43200", "--steps", "3", "--every", "1"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::vector<std::string> rows = lines(ran.out);
  ASSERT_EQ(rows.size(), 1U + 11 * 4);
  EXPECT_EQ(rows[0], "time_days,jd_tdb,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
  EXPECT_EQ(rows.back().rfind("1.5,2440402,pluto,", 0), 0U) << rows.back();
  const test::Outcome undated = system_run({"--bodies", HELIOLOOP_SOLAR_SYSTEM_CSV, "--steps", "0"});
  EXPECT_EQ(lines(undated.out).at(0), "time_days,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s");
}

}  // namespace
}  // namespace helioloop
