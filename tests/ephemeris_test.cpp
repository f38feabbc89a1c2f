// The solar system's runs held to JPL's DE405: started from its state at
// J2000, 1960, 1969-06-28 (DE405's own epoch), 1982 and 2050, yoshida4 at
// 1800 s with the relativistic force, every planet and Pluto within 1 km of
// DE405's heliocentric position after a year and 12 km after ten (Jupiter
// from 1960, 1982 and 2050 excepted: the model's reach, below), the Moon
// within 50 km and 400 km; and after ten years where an independent run of
// the same equations ends. Without relativity Mercury drifts off by more
// than 20 km a year; Mercury's perihelion turns 43.0″ a century further
// with it. DE405's states are tests/de405_states.csv and the compiled-in
// J2000 start, both written from the ephemeris by
// tools/de405_solar_system.py; the independent run's ends are
// tests/de405_eih_ends.csv, by tools/de405_eih.py.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/bodies_file.hpp"
#include "dynamics/relativity.hpp"
#include "dynamics/solar_system_start.hpp"
#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"

namespace helioloop {
namespace {

constexpr double step = 1800;                 // s
constexpr std::int64_t steps_a_year = 17532;  // a Julian year of 1800 s steps

// A bodies file's text as the command reads it.
System read(const std::string& text) {
  std::variant<System, tools::BodiesFault> read = tools::read_bodies(text);
  if (const auto* fault = std::get_if<tools::BodiesFault>(&read)) {
    ADD_FAILURE() << "line " << fault->line << ": " << fault->why;
    return {};
  }
  return std::get<System>(read);
}

System j2000() { return read(std::string{solar_system_j2000_csv()}); }

// The states of a table at its dates: its rows are bodies files' each
// after its date, jd_tdb.
std::map<double, System> states_in(const char* path) {
  std::map<double, std::string> texts;
  std::ifstream in{path};
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
  }
  std::string header;
  std::getline(in, header);
  header.erase(0, header.find(',') + 1);
  for (std::string line; std::getline(in, line);) {
    const std::size_t comma = line.find(',');
    std::string& text = texts[std::stod(line.substr(0, comma))];
    text += (text.empty() ? header + "\n" : "") + line.substr(comma + 1) + "\n";
  }
  std::map<double, System> all;
  for (const auto& [jd, text] : texts) {
    all[jd] = read(text);
  }
  return all;
}

const System& at(const std::map<double, System>& table, double jd, const char* path) {
  const auto found = table.find(jd);
  if (found == table.end()) {
    ADD_FAILURE() << "no states at JD " << jd << " in " << path;
    static const System none;
    return none;
  }
  return found->second;
}

const System& de405_at(double jd) {
  static const std::map<double, System> table = states_in(HELIOLOOP_DE405_STATES);
  return at(table, jd, HELIOLOOP_DE405_STATES);
}

// Where scipy's DOP853 (rtol 1e-13) ends the same eleven bodies by the same
// equations, written by its own code from DE405's state, at the end's date.
const System& independent_run_at(double jd) {
  static const std::map<double, System> table = states_in(HELIOLOOP_DE405_EIH_ENDS);
  return at(table, jd, HELIOLOOP_DE405_EIH_ENDS);
}

class Ends : public SystemObserver {
 public:
  bool sample(std::int64_t, double, const System&) override { return true; }
};

System run_from(System start, ForceModel force, std::int64_t steps) {
  Ends ends;
  const RunOutcome outcome = run(start, {Method::yoshida4, force, step, steps}, {}, ends);
  EXPECT_EQ(outcome.end, RunEnd::finished);
  return start;
}

// Each body's heliocentric distance (m) from where DE405 has it.
std::map<std::string, double> off_de405(const System& run, const System& ephemeris) {
  std::map<std::string, double> off;
  const Body& sun = run.bodies.at(0);
  const Body& de405_sun = ephemeris.bodies.at(0);
  for (std::size_t i = 1; i < run.bodies.size(); ++i) {
    off[run.bodies[i].name] = ((run.bodies[i].pos - sun.pos) - (ephemeris.bodies.at(i).pos - de405_sun.pos)).mag();
  }
  return off;
}

// The point-mass model does not reach DE405's figures from every epoch:
// DE405 integrates some 300 asteroids besides. From 1982 Mars ends a year
// 1.35 km off DE405; from 1960, 1982 and 2050 Jupiter ends ten years 19.3,
// 22.7 and 24.3 km off. An independent run of the same equations ends
// within a metre of this one there, and with Ceres, Pallas and Vesta added
// (on orbits fitted to DE405's own barycentre) within 0.6 km and 4.6 km of
// DE405 from every start (docs/solar-system.md). So each run is held to
// DE405's figure where the model reaches it and to a little more than its
// own distance where it does not, and to the independent run's end.
struct Epoch {
  const char* name;
  double jd;
  double mars_in_a_year = 1e3;   // m from DE405
  double jupiter_in_ten = 12e3;  // m from DE405
};
constexpr Epoch epochs[] = {{"J2000", j2000_jd_tdb},
                            {"1960-01-01", 2436934.5, 1e3, 20e3},
                            {"DE405's epoch, 1969-06-28", 2440400.5},
                            {"1982-01-01", 2444970.5, 1.4e3, 23e3},
                            {"2050-01-01", 2469807.5, 1e3, 25e3}};

System start_at(const Epoch& e) { return e.jd == j2000_jd_tdb ? j2000() : de405_at(e.jd); }

// Each body within `bound` (its name, the distance it may have: the planets,
// the Moon's) of where DE405 has it, and within 10 m of where the
// independent run ends, Mercury and the Moon 0.5 km (this run's step and the
// other's tolerance; measured: 0.2 and 0.3 km).
template <class Bound>
void expect_near(const System& end, double jd, Bound bound, const char* what) {
  const std::map<std::string, double> off = off_de405(end, de405_at(jd));
  ASSERT_EQ(off.size(), 10u) << what;
  for (const auto& [name, distance] : off) {
    EXPECT_LE(distance, bound(name)) << what << ": " << name << " " << distance / 1000 << " km";
  }
  const std::map<std::string, double> apart = off_de405(end, independent_run_at(jd));
  ASSERT_EQ(apart.size(), 10u) << what;
  for (const auto& [name, distance] : apart) {
    EXPECT_LE(distance, name == "mercury" || name == "moon" ? 500 : 10)
        << what << ": " << name << " " << distance << " m from the independent run";
  }
}

TEST(Ephemeris, StartIsDe405sBodies) {
  const System s = j2000();
  ASSERT_EQ(s.bodies.size(), 11u);
  EXPECT_EQ(s.bodies[0].name, "sun");
  EXPECT_FALSE(fault(s).has_value());
  // The one epoch that both files hold a body order for: the same bodies.
  const System& later = de405_at(2451910.25);
  ASSERT_EQ(later.bodies.size(), s.bodies.size());
  for (std::size_t i = 0; i < s.bodies.size(); ++i) {
    EXPECT_EQ(later.bodies[i].name, s.bodies[i].name);
    EXPECT_EQ(later.bodies[i].gm, s.bodies[i].gm);
  }
}

TEST(Ephemeris, RelativisticYearMeetsDe405) {
  for (const Epoch& e : epochs) {
    const System end = run_from(start_at(e), ForceModel::relativistic, steps_a_year);
    expect_near(
        end, e.jd + 365.25,
        [&](const std::string& name) { return name == "moon"   ? 50e3
                                              : name == "mars" ? e.mars_in_a_year
                                                               : 1e3; },
        e.name);
  }
}

TEST(Ephemeris, NewtonianYearLeavesMercuryOff) {
  const System end = run_from(j2000(), ForceModel::newtonian, steps_a_year);
  EXPECT_GT(off_de405(end, de405_at(j2000_jd_tdb + 365.25)).at("mercury"), 20e3);
}

// The first post-Newtonian energy is what the relativistic run keeps: its
// error stays near rounding while the Newtonian energy of the same run moves
// by the relativistic terms' work.
TEST(Ephemeris, RelativisticRunKeepsItsEnergy) {
  class Energies : public SystemObserver {
   public:
    double e0 = 0, newtonian0 = 0, worst = 0, newtonian_worst = 0;
    bool sample(std::int64_t n, double, const System& s) override {
      const double e = relativistic_energy(s);
      const double newtonian = energy(s);
      if (n == 0) {
        e0 = e;
        newtonian0 = newtonian;
      }
      worst = std::max(worst, std::abs((e - e0) / e0));
      newtonian_worst = std::max(newtonian_worst, std::abs((newtonian - newtonian0) / newtonian0));
      return true;
    }
  } energies;
  System s = j2000();
  run(s, {Method::yoshida4, ForceModel::relativistic, step, steps_a_year / 4}, {.every_steps = 48}, energies);
  EXPECT_LT(energies.worst, 1e-13);
  EXPECT_GT(energies.newtonian_worst, 1e3 * energies.worst);
}

TEST(EphemerisDecade, RelativisticDecadeMeetsDe405) {
  for (const Epoch& e : epochs) {
    const System end = run_from(start_at(e), ForceModel::relativistic, 10 * steps_a_year);
    expect_near(
        end, e.jd + 3652.5,
        [&](const std::string& name) { return name == "moon"      ? 400e3
                                              : name == "jupiter" ? e.jupiter_in_ten
                                                                  : 12e3; },
        e.name);
  }
}

// Mercury's perihelion: the direction of its heliocentric eccentricity
// vector e = v × h/μ − r/|r| (μ the Sun's GM and its own), every 10 days for
// a century, in the Newtonian and the relativistic run from J2000; the
// angle from the one to the other about the orbit's pole, fitted by least
// squares against time, is the relativistic advance.
class Perihelia : public SystemObserver {
 public:
  std::vector<double> time;  // s
  std::vector<Vect3d> e, pole;
  bool sample(std::int64_t, double t, const System& s) override {
    time.push_back(t);
    const Body& sun = s.bodies.at(0);
    const Body& mercury = s.bodies.at(1);
    const Vect3d r = mercury.pos - sun.pos;
    const Vect3d v = mercury.vel - sun.vel;
    const Vect3d h = r.cross(v);
    const double mu = sun.gm + mercury.gm;
    e.push_back(v.cross(h) * (1 / mu) - r * (1 / r.mag()));
    pole.push_back(h * (1 / h.mag()));
    return true;
  }
};

TEST(EphemerisCentury, MercurysPerihelionAdvance) {
  constexpr std::int64_t every = 480;  // 10 days
  Perihelia newtonian, relativistic;
  System a = j2000(), b = j2000();
  run(a, {Method::yoshida4, ForceModel::newtonian, step, 100 * steps_a_year}, {.every_steps = every}, newtonian);
  run(b, {Method::yoshida4, ForceModel::relativistic, step, 100 * steps_a_year}, {.every_steps = every}, relativistic);
  ASSERT_EQ(newtonian.e.size(), relativistic.e.size());
  const std::size_t n = newtonian.e.size();
  double mean_t = 0, mean_angle = 0;
  std::vector<double> t(n), angle(n);
  for (std::size_t k = 0; k < n; ++k) {
    t[k] = newtonian.time[k] / (36525.0 * 86400);  // Julian centuries
    const Vect3d& en = newtonian.e[k];
    const Vect3d& er = relativistic.e[k];
    angle[k] = std::atan2(en.cross(er).dot(newtonian.pole[k]), en.dot(er));
    mean_t += t[k] / static_cast<double>(n);
    mean_angle += angle[k] / static_cast<double>(n);
  }
  double num = 0, den = 0;
  for (std::size_t k = 0; k < n; ++k) {
    num += (t[k] - mean_t) * (angle[k] - mean_angle);
    den += (t[k] - mean_t) * (t[k] - mean_t);
  }
  const double arcsec_per_century = num / den * (180 / std::numbers::pi) * 3600;
  std::printf("Mercury's perihelion: %.3f arcsec a century further with relativity\n", arcsec_per_century);
  EXPECT_NEAR(arcsec_per_century, 43.0, 0.1);
}

}  // namespace
}  // namespace helioloop
