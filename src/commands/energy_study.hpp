#pragma once

// The integrator's energy error, measured by the run loop itself: after one
// year against the step size, and year by year over a century, for the
// programs' semi-implicit step and for explicit Euler.

#include <array>
#include <string_view>
#include <vector>

namespace helioloop::study {

// Eleven steps from 1 s to a day, about half a decade apart: 1 s, √10 s and
// 10 s, then eight equal factors of 8640^(1/8) ≈ 3.10 up to 86400 s. 10 s,
// the simulator's step, is one of them exactly.
inline constexpr int sweep_size = 11;

// The CSV header of each table, its column names in the order of the fields
// of StepError and YearBand.
inline constexpr std::string_view step_columns = "step_s,semi_implicit_error_percent,explicit_euler_error_percent";
inline constexpr std::string_view year_columns =
    "year,semi_implicit_min_percent,semi_implicit_max_percent,explicit_euler_min_percent,explicit_euler_max_percent";
std::array<double, sweep_size> sweep_steps();

// The relative energy error of one year, |maxe − mine|·100/|maxe| in percent,
// as the simulator's report computes it, from the simulator's settings with
// step dt; at 10 s the semi-implicit one is the simulator's run.
struct StepError {
  double dt;  // s
  double semi_implicit;
  double explicit_euler;
};
StepError error_after_year(double dt);

// The century's step: a hundred years of both methods take a third of a second.
inline constexpr double century_step = 1000;  // s
inline constexpr int century = 100;           // years

// The energy's smallest and largest deviation within one year of a long run,
// (E − E₀)·100/|E₀| in percent, E₀ the energy of the start at aphelion. Year
// k holds the steps that end in ((k − 1)·duration, k·duration]; the run's one
// step past its span counts to the last year.
struct YearBand {
  int year;  // 1 for the first
  double semi_implicit_min, semi_implicit_max;
  double explicit_euler_min, explicit_euler_max;
};
std::vector<YearBand> deviation_by_year(double dt, int years);

// The two tables as helioloop-study writes them, a row for each step of the
// sweep and for each year of the century, their runs spread over at most
// jobs threads: the same values for every jobs.
std::vector<StepError> step_table(unsigned jobs);
std::vector<YearBand> year_table(unsigned jobs);

}  // namespace helioloop::study
