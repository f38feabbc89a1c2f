// The bodies file's reader: what it takes as a system, to the bit, and each
// fault of a file refused on its line with its reason.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "commands/bodies_file.hpp"
#include "outer_planets.hpp"
#include "test_support.hpp"

namespace helioloop {
namespace {

using tools::BodiesFault;
using tools::read_bodies;

const std::string header = "name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\n";
// At the origin and at rest: a row whose three positions are zero shares its place.
const std::string sun = "sun,1.32712440018e20,0,0,0,0,0,0\n";
const std::string earth = "earth,398600.4418e9,1.496e11,0,0,0,29780,0\n";

// Reads text that the test expects to be a system. ADD_FAILURE records the fault's line and reason
// but does not end the test, so a default System goes back to the caller.
System system_of(const std::string& text) {
  auto read = read_bodies(text);
  // get_if gives null when the variant holds the System, so the fault branch is taken for a
  // refused text only.
  if (const BodiesFault* fault = std::get_if<BodiesFault>(&read)) {
    ADD_FAILURE() << "line " << fault->line << ": " << fault->why;
    return {};
  }
  return std::get<System>(read);
}

// The probe has six different components, so two columns taken for each other would show. Its GM
// of 0 must be accepted: it is a test particle.
TEST(BodiesFile, ReadsEachBodyToTheBitInTheFilesOrder) {
  const System s = system_of(header + sun + earth + "probe,0,-1e-300,2.5e12,-7,0.1,-0.2,3e-5\n");
  ASSERT_EQ(s.bodies.size(), 3U);
  EXPECT_EQ(s.bodies[0].name, "sun");
  EXPECT_EQ(s.bodies[0].gm, 1.32712440018e20);
  EXPECT_EQ(s.bodies[1].name, "earth");
  EXPECT_EQ(s.bodies[1].gm, 398600.4418e9);
  EXPECT_EQ(s.bodies[1].pos.x, 1.496e11);
  EXPECT_EQ(s.bodies[1].vel.y, 29780);
  const Body& probe = s.bodies[2];
  EXPECT_EQ(probe.gm, 0);
  // The compiler's own conversion of the same literals. Values such as 0.1 have no exact double,
  // so equal bits mean that the reader rounds them the same way.
  const double expected[] = {-1e-300, 2.5e12, -7, 0.1, -0.2, 3e-5};
  const double got[] = {probe.pos.x, probe.pos.y, probe.pos.z, probe.vel.x, probe.vel.y, probe.vel.z};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(test::bits(got[i]), test::bits(expected[i])) << i;
  }
}

TEST(BodiesFile, TakesTheColumnsInAnyOrderAndTheFormsEditorsWrite) {
  // The reference: the same two bodies under the usual header, against which the shuffled file is
  // compared.
  const System plain = system_of(header + sun + earth);
  // Columns shuffled; CR LF line ends, a byte-order mark, empty lines, no
  // line feed at the end; -0 as a GM of 0.
  const std::string shuffled =
      "\xef\xbb\xbfvz_m_s,x_m,name,vy_m_s,gm_m3_s2,z_m,vx_m_s,y_m\r\n\r\n"
      "0,0,sun,0,1.32712440018e20,0,0,0\r\n"
      "0,1.496e11,earth,29780,398600.4418e9,0,0,0\r\n\n"
      "0,5,dust,0,-0,0,0,0";
  // By the shuffled header the last row, 0,5,dust,0,-0,0,0,0, reads as vz 0, x 5, name dust, vy 0,
  // GM -0, z 0, vx 0, y 0.
  const System s = system_of(shuffled);
  // Three, not more: the empty lines between the rows make no bodies.
  ASSERT_EQ(s.bodies.size(), 3U);
  // The plain file has no dust, so only sun and earth are compared here.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(s.bodies[i].name, plain.bodies[i].name);
    EXPECT_EQ(s.bodies[i].gm, plain.bodies[i].gm);
    EXPECT_EQ(s.bodies[i].pos.x, plain.bodies[i].pos.x);
    EXPECT_EQ(s.bodies[i].vel.y, plain.bodies[i].vel.y);
  }
  EXPECT_EQ(s.bodies[2].name, "dust");
  // As doubles -0 and 0 compare equal, so only their bits show that the sign was dropped.
  EXPECT_EQ(test::bits(s.bodies[2].gm), test::bits(0.0)) << "a GM of -0 is kept as 0";
}

// The benchmark problem's file, as its script writes it, is the system the
// engine's tests build from the problem's own figures, to the bit.
TEST(BodiesFile, BenchmarkFileIsTheProblemsSystem) {
  // A file that cannot be opened yields an empty text, which the reader refuses for want of a
  // header, so the test fails rather than passing on nothing.
  std::ifstream in{std::string{HELIOLOOP_DATA_DIR} + "/nbody-benchmark.csv"};
  const System read = system_of({std::istreambuf_iterator<char>{in}, {}});
  const System built = support::outer_planets::system();
  // An ASSERT, since the loop indexes both systems by the length of the first.
  ASSERT_EQ(read.bodies.size(), built.bodies.size());
  for (std::size_t i = 0; i < read.bodies.size(); ++i) {
    const Body& a = read.bodies[i];
    const Body& b = built.bodies[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(a.name, b.name);
    const double got[] = {a.gm, a.pos.x, a.pos.y, a.pos.z, a.vel.x, a.vel.y, a.vel.z};
    const double expected[] = {b.gm, b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z};
    // The index printed on a failure tells the field: 0 is the GM, 1 to 3 the position, 4 to 6 the
    // velocity.
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(test::bits(got[k]), test::bits(expected[k])) << k;
    }
  }
}

// Test particles pull nothing: two of them may start at one place, as the
// fragments of a comet do.
TEST(BodiesFile, TakesTestParticlesAtOnePlace) {
  // Bodies a and b share x = 1e11 and differ only in speed. The same overlap is a fault where one
  // of the two has a GM above 0, as the cases below show.
  const System s = system_of(header + sun + "a,0,1e11,0,0,0,3e4,0\nb,0,1e11,0,0,0,3.1e4,0\n");
  EXPECT_EQ(s.bodies.size(), 3U);
}

// One text the reader must refuse, with the line and the whole message it must give.
struct Fault {
  const char* name;
  std::string text;
  // Counted from 1, empty lines included. A fault of the file as a whole, such as too few bodies,
  // stands on its last line: a header, an empty line, sun and another empty line give 4.
  std::size_t line;
  std::string why;
};

// GoogleTest finds this by argument-dependent lookup and prints a case by its name instead of
// dumping the struct's bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class BodiesFileFault : public ::testing::TestWithParam<Fault> {};

// The kind of result is asserted first, because std::get would throw on a text that was read as a
// system. The reason is printed beside a wrong line, to show which fault was found instead.
TEST_P(BodiesFileFault, IsRefusedOnItsLine) {
  const Fault& f = GetParam();
  auto read = read_bodies(f.text);
  ASSERT_TRUE(std::holds_alternative<BodiesFault>(read)) << "read as a system";
  const BodiesFault& fault = std::get<BodiesFault>(read);
  EXPECT_EQ(fault.line, f.line) << fault.why;
  EXPECT_EQ(fault.why, f.why);
}

// The header without its line feed, as the messages about missing and unknown columns list it.
const std::string columns = "name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s";

INSTANTIATE_TEST_SUITE_P(
    Cases, BodiesFileFault,
    ::testing::Values(
        // The header.
        Fault{"empty", "", 1, "no header: the file is empty"},
        Fault{"only empty lines", "\n\r\n", 2, "no header: the file is empty"},
        Fault{"missing column", "name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s\n" + sun, 1,
              "no column 'vz_m_s'; the columns are " + columns},
        Fault{"unknown column", "name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s,mass_kg\n", 1,
              "unknown column 'mass_kg'; the columns are " + columns},
        Fault{"column in other case", "Name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\n", 1,
              "unknown column 'Name'; the columns are " + columns},
        Fault{"column twice", "name,gm_m3_s2,x_m,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\n", 1, "column 'x_m' twice"},
        Fault{"blank around a column", "name, gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s\n", 1,
              "unknown column ' gm_m3_s2'; the columns are " + columns},
        // A row's form.
        Fault{"field missing", header + sun + "earth,3.986e14,1.496e11,0,0,0,29780\n", 3,
              "7 fields where the header has 8 columns"},
        Fault{"field extra", header + sun + "earth,3.986e14,1.496e11,0,0,0,29780,0,0\n", 3,
              "9 fields where the header has 8 columns"},
        Fault{"one field", header + "sun\n", 2, "1 field where the header has 8 columns"},
        Fault{"empty name", header + sun + ",3.986e14,1.496e11,0,0,0,29780,0\n", 3, "the name is empty"},
        Fault{"quote in a name", header + sun + "\"earth\",3.986e14,1.496e11,0,0,0,29780,0\n", 3,
              "name '\"earth\"' holds a quote or a control character"},
        Fault{"tab in a name", header + sun + "ea\trth,3.986e14,1.496e11,0,0,0,29780,0\n", 3,
              "name 'ea\\trth' holds a quote or a control character"},
        // The numbers.
        Fault{"not a number", header + sun + "earth,3.986e14,1.496e11,zero,0,0,29780,0\n", 3,
              "y_m 'zero' is not a decimal number"},
        Fault{"empty value", header + sun + "earth,3.986e14,1.496e11,0,0,0,,0\n", 3,
              "vy_m_s '' is not a decimal number"},
        Fault{"padded value", header + sun + "earth,3.986e14, 1.496e11,0,0,0,29780,0\n", 3,
              "x_m ' 1.496e11' is not a decimal number"},
        Fault{"hex value", header + sun + "earth,0x1p48,1.496e11,0,0,0,29780,0\n", 3,
              "gm_m3_s2 '0x1p48' is not a decimal number"},
        Fault{"infinity", header + sun + "earth,3.986e14,1.496e11,0,0,0,inf,0\n", 3, "vy_m_s 'inf' is not finite"},
        Fault{"nan", header + sun + "earth,3.986e14,1.496e11,0,0,0,29780,NaN\n", 3, "vz_m_s 'NaN' is not finite"},
        Fault{"overflow", header + sun + "earth,3.986e14,1e309,0,0,0,29780,0\n", 3,
              "x_m '1e309' is not finite: it overflows a double"},
        Fault{"underflow", header + sun + "earth,3.986e14,1.496e11,0,1e-400,0,29780,0\n", 3,
              "z_m '1e-400' is below the smallest positive double"},
        Fault{"negative GM", header + sun + "earth,-3.986e14,1.496e11,0,0,0,29780,0\n", 3,
              "gm_m3_s2 '-3.986e14': GM is below 0, and a body's mass cannot be"},
        Fault{"GM just below 0", header + sun + "earth,-4.9e-324,1.496e11,0,0,0,29780,0\n", 3,
              "gm_m3_s2 '-4.9e-324': GM is below 0, and a body's mass cannot be"},
        // The bodies together.
        Fault{"duplicate name", header + sun + earth + "sun,1,5,0,0,0,0,0\n", 4,
              "'sun' is named again: first on line 2"},
        Fault{"no bodies", header, 1, "no bodies: a system needs two or more"},
        Fault{"one body", header + "\n" + sun + "\n", 4, "one body: a system needs two or more"},
        Fault{"two at one place", header + sun + earth + "moon,4.9e12,1.496e11,-0,0,0,30800,0\n", 4,
              "'moon' is at the same place as 'earth' (line 3)"},
        Fault{"a test particle at a massive body", header + sun + earth + "probe,0,0,0,0,1,0,0\n", 4,
              "'probe' is at the same place as 'sun' (line 2)"},
        // The first pair by the later line, not by where the places sort.
        Fault{"first of two pairs at one place",
              header + "a,1,9,0,0,0,0,0\nb,1,1,0,0,0,0,0\nc,1,9,0,0,0,0,0\nd,1,1,0,0,0,0,0\n", 4,
              "'c' is at the same place as 'a' (line 2)"},
        Fault{"no massive body", header + "a,0,1,0,0,0,0,0\nb,0,2,0,0,0,0,0\n", 3,
              "no body has a GM above 0: test particles alone feel no force"}),
    [](const auto& info) {
      // GoogleTest takes letters, digits and underscores in an instance name, so "GM just below 0"
      // becomes GM_just_below_0.
      std::string name = info.param.name;
      // Only spaces are replaced: a new case's name must hold no other punctuation and must differ
      // from the rest once this is done.
      for (char& c : name) {
        c = c == ' ' ? '_' : c;
      }
      return name;
    });

}  // namespace
}  // namespace helioloop
