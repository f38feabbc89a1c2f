#include "commands/orbit_command.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>

#include "commands/formatted.hpp"
#include "commands/orbit_columns.hpp"
#include "commands/run_steps.hpp"
#include "commands/table_output.hpp"
#include "dynamics/gauss_radau_run.hpp"
#include "dynamics/system_run.hpp"
#include "dynamics/wide_range.hpp"
#include "dynamics/wisdom_holman.hpp"
#include "process/ending.hpp"
#include "process/failure.hpp"

namespace helioloop::tools {

namespace {

constexpr const char* program = "helioloop-orbit";
constexpr double seconds_per_day = 86400;
constexpr double samples_per_period = 4096;  // of the elements, for the secular figures

namespace columns = orbit_columns;

std::string when(std::int64_t step, double time) {
  return "step " + std::to_string(step) + " (day " + formatted("%.6g", time / seconds_per_day) + ")";
}

// The figures after the values of their columns, 17 digits each; an empty
// field for a figure there is none of.
template <std::size_t n>
void append(std::string& row, const std::array<std::optional<double>, n>& values) {
  for (const std::optional<double>& v : values) {
    row += row.empty() ? "" : ",";
    if (v) {
      append_figure(row, *v);
    }
  }
}

template <std::size_t n>
void append(std::string& row, const std::array<double, n>& values) {
  for (const double v : values) {
    row += row.empty() ? "" : ",";
    append_figure(row, v);
  }
}

// The first of a sample's figures that is not finite, by its column's name,
// and its value.
std::optional<std::pair<std::string_view, double>> not_finite(const OrbitSample& s) {
  const std::pair<std::string_view, double> figures[] = {
      {columns::sample[0], s.time / seconds_per_day},
      {columns::state[0], s.pos.x},
      {columns::state[1], s.pos.y},
      {columns::state[2], s.pos.z},
      {columns::state[3], s.vel.x},
      {columns::state[4], s.vel.y},
      {columns::state[5], s.vel.z},
      {columns::sample[1], s.r},
      {columns::sample[2], s.v},
      {columns::sample[3], s.e},
  };
  // Any infinity or NaN makes the sum of the zeros NaN: one test a step.
  double zeros = 0;
  for (const auto& figure : figures) {
    zeros += figure.second * 0;
  }
  if (zeros == 0) {
    return std::nullopt;
  }
  for (const auto& figure : figures) {
    if (!std::isfinite(figure.second)) {
      return figure;
    }
  }
  return std::nullopt;
}

// A magnitude from the loop whose square was a normal double, so that the
// square root of it lost nothing: between 2^-511 and 2^511, with a margin.
bool in_square_range(double magnitude) { return magnitude > 0x1p-510 && magnitude < 0x1p510; }

}  // namespace

std::string orbit_header(const OrbitRequest& request) {
  std::string h;
  const auto add = [&h](bool asked, const auto& names) {
    for (const std::string_view name : names) {
      if (asked) {
        h += h.empty() ? "" : ",";
        h += name;
      }
    }
  };
  if (request.summary) {
    add(true, columns::result);
    add(request.exact_error, columns::largest_error);
    add(request.elements, columns::secular);
    add(true, columns::evaluations);
    return h;
  }
  add(true, columns::sample);
  add(request.energy_deviation, columns::deviation);
  add(true, columns::state);
  add(request.exact_error, columns::exact);
  add(request.elements, columns::elements);
  return h;
}

OrbitWatch::OrbitWatch(const OrbitRequest& request, Output& out, std::int64_t every)
    : request_{request},
      out_{out},
      every_{every},
      gm_{G * request.settings.central_mass},
      start_energy_{0},
      potential_{potential_factor(request.settings.orbiting_mass, request.settings.central_mass)},
      // gauss-radau15's steps are not known before the run: no share of them to show.
      progress_{program, request.steps,
                !request.quiet && request.own != OwnRun::gauss_radau15 && Progress::on_terminal()},
      unbound_said_{false} {
  const State& start = request.settings.start;
  start_energy_ = figures(0, start.pos, start.vel).e;
  unbound_said_ = start_energy_ >= 0;
  if (request.exact_error) {
    exact_.emplace(gm_, start);
  }
  start_elements_ = elements_of(gm_, start);
  if (request.summary && request.elements) {
    // Enough samples of an orbit for its means, few enough to cost little
    // beside the run.
    // gauss-radau15's steps are few an orbit: each of them.
    element_steps_ =
        request.own == OwnRun::gauss_radau15
            ? 1
            : std::max(std::int64_t{1}, static_cast<std::int64_t>(
                                            std::fmin(start_elements_.period / request.settings.dt / samples_per_period,
                                                      static_cast<double>(most_steps))));
    a_trend_ = SecularTrend{start_elements_.period};
    argp_trend_ = SecularTrend{start_elements_.period};
    a_trend_.add(0, start_elements_.a);
    argp_trend_.add(0, start_elements_.argp);
    argp_ = start_elements_.argp;
    least_e_ = start_elements_.e;
  }
  if (unbound_said_) {
    tell(std::string{program} + ": the start is unbound: its energy, " + shortest(start_energy_) +
         " J, is 0 or more; the run goes on");
  }
}

OrbitSample OrbitWatch::figures(double time, const Vect3d& pos, const Vect3d& vel) const {
  // As the programs' loop computes them, bit for bit.
  const double r2 = pos.sumsq();
  OrbitSample out{time, pos.mag(), vel.mag(), 0, pos, vel};
  out.e = energy(out.r, out.v, request_.settings.orbiting_mass, potential_);
  const bool r_kept = std::isnormal(r2);
  const bool v_kept = in_square_range(out.v);
  if (!r_kept) {
    out.r = wide_magnitude(pos);
  }
  if (!v_kept) {
    out.v = wide_magnitude(vel);
  }
  if (!r_kept || !v_kept || !std::isnormal(out.e)) {
    out.e = wide_energy(out.r, out.v, request_.settings.orbiting_mass, request_.settings.central_mass);
  }
  return out;
}

bool OrbitWatch::sample(std::int64_t step, double time, const System& system) {
  const Body& body = system.bodies[1];
  if (step == 0) {
    if (!request_.summary) {
      write(figures(0, body.pos, body.vel));
    }
    return true;
  }
  return at(step, time, body.pos, body.vel);
}

void OrbitWatch::collided(std::int64_t step, double time) {
  progress_.clear();
  failure_ =
      when(step, time) + " meets the central body at the origin: the run is stopped there, with no row for that step";
}

void OrbitWatch::lost(std::int64_t step) {
  progress_.clear();
  failure_ = "step " + std::to_string(step) + " (after day " + formatted("%.6g", last_.time / seconds_per_day) +
             ") leaves the forces not finite: the run is stopped there, with no row for that step";
}

bool OrbitWatch::at(std::int64_t step, double time, const Vect3d& pos, const Vect3d& vel) {
  step_ = step;
  progress_.at(step_);
  // The clock is the step count times the step, each row's time one
  // rounding from the exact one.
  const OrbitSample s = figures(time, pos, vel);
  if (const auto bad = not_finite(s)) {
    failure_ = when(step_, s.time) + " leaves " + std::string{bad->first} + " at " + shortest(bad->second) +
               ": the run is stopped there, with no row for that step";
    progress_.clear();
    return false;
  }
  if (!unbound_said_ && s.e >= 0) {
    unbound_said_ = true;
    progress_.clear();
    tell(std::string{program} + ": " + when(step_, s.time) + " leaves the orbit unbound: its energy, " + shortest(s.e) +
         " J, is 0 or more; the run goes on");
  }
  last_ = s;
  if (request_.summary) {
    // The run's own trackers' rule, from the first step's figures.
    if (!tracked_) {
      tracked_ = true;
      maxr_ = minr_ = s.r;
      maxv_ = minv_ = s.v;
      maxe_ = mine_ = s.e;
    }
    maxr_ = detail::track_max(maxr_, s.r);
    minr_ = detail::track_min(minr_, s.r);
    maxv_ = detail::track_max(maxv_, s.v);
    minv_ = detail::track_min(minv_, s.v);
    maxe_ = detail::track_max(maxe_, s.e);
    mine_ = detail::track_min(mine_, s.e);
    if (exact_) {
      largest_error_ = std::fmax(largest_error_, exact_->error(s.time, s.pos).position);
    }
    if (request_.elements && step_ % element_steps_ == 0) {
      follow_elements(s);
    }
  } else {
    last_written_ = step_ % every_ == 0;
    if (last_written_) {
      write(s);
    }
  }
  return true;
}

void OrbitWatch::follow_elements(const OrbitSample& s) {
  const Elements el = elements_of(gm_, State{s.pos, s.vel});
  // argp's turn since the start, each change taken as the nearest angle.
  constexpr double turn = 2 * std::numbers::pi;
  const double change = el.argp - argp_;
  turned_ += change - turn * std::nearbyint(change / turn);
  argp_ = el.argp;
  least_e_ = std::fmin(least_e_, el.e);
  a_trend_.add(s.time, el.a);
  argp_trend_.add(s.time, start_elements_.argp + turned_);
}

void OrbitWatch::finish(std::int32_t iterations, std::int64_t force_evaluations) {
  progress_.clear();
  if (request_.summary) {
    if (request_.elements && step_ % element_steps_ != 0) {
      follow_elements(last_);
    }
    write_summary(iterations, force_evaluations);
  } else if (!last_written_) {
    write(last_);
  }
}

void OrbitWatch::write_summary(std::int32_t iterations, std::int64_t force_evaluations) {
  const RunResult met{maxr_, minr_, maxv_, minv_, maxe_, mine_, iterations};
  std::string row = std::to_string(iterations);
  append(row, std::array{maxr_, minr_, maxv_, minv_, maxe_, mine_, relative_energy_error(met)});
  if (exact_) {
    append(row, std::array{largest_error_});
  }
  if (request_.elements) {
    const std::string said = std::string{program} + ": ";
    const double orbits = last_.time / start_elements_.period;
    std::optional<double> drift;
    if (const auto rate = a_trend_.rate_per_period()) {
      drift = *rate * orbits;
    } else {
      tell(said + "no secular drift or precession: the run makes " + formatted("%.6g", orbits) +
           " of the start's periods, and they need two whole ones");
    }
    std::optional<double> precession = argp_trend_.rate_per_period();
    if (precession && start_elements_.e < least_precessing_eccentricity) {
      precession.reset();
      tell(said + "no precession: the start's eccentricity, " + shortest(start_elements_.e) + ", is below " +
           shortest(least_precessing_eccentricity) + ", where no perihelion is defined");
    } else if (precession && least_e_ < start_elements_.e / 2) {
      precession.reset();
      tell(said + "no precession: the eccentricity fell to " + shortest(least_e_) +
           ", below half the start's, where the perihelion is lost");
    }
    append(row, std::array<std::optional<double>, 3>{start_elements_.period, drift, precession});
  }
  row += ',' + std::to_string(force_evaluations);
  out_.line(row);
}

void OrbitWatch::write(const OrbitSample& s) {
  std::string row;
  append(row, std::array<double, columns::sample.size()>{s.time / seconds_per_day, s.r, s.v, s.e});
  if (request_.energy_deviation) {
    const double relative = (s.e - start_energy_) / std::fabs(start_energy_);
    append(row, std::array<double, columns::deviation.size()>{relative, relative * 100});
  }
  append(row, std::array<double, columns::state.size()>{s.pos.x, s.pos.y, s.pos.z, s.vel.x, s.vel.y, s.vel.z});
  if (exact_) {
    const PositionError d = exact_->error(s.time, s.pos);
    append(row, std::array<double, columns::exact.size()>{d.position, d.radius, d.phase, d.normal});
  }
  if (request_.elements) {
    const Elements el = elements_of(gm_, State{s.pos, s.vel});
    append(row, std::array<double, columns::elements.size()>{el.a, el.e, el.argp});
  }
  row += '\n';
  out_.write(row);
}

int orbit_command(int argc, char** argv) {
  // The request, the output and the watch on the heap: the run's loop is
  // inlined into this frame, and a 16 KiB stack must still hold it.
  const auto request_held = std::make_unique<const OrbitRequest>(orbit_request(argc, argv));
  const OrbitRequest& request = *request_held;
  // The steps nearest to a day, 1 or more; past the run's steps, one row.
  const std::int64_t daily =
      request.own == OwnRun::gauss_radau15
          ? 1
          : std::max(std::int64_t{1}, static_cast<std::int64_t>(std::llround(std::fmin(
                                          seconds_per_day / request.settings.dt, static_cast<double>(most_steps)))));
  const auto table = std::make_unique<TableOutput>(program, request.output);
  Output& out = table->out();
  // The header before the run, so that a lost output is told at once.
  out.line(orbit_header(request));
  out.flush();
  const auto watch_held = std::make_unique<OrbitWatch>(request, out, request.every.value_or(daily));
  OrbitWatch& watch = *watch_held;
  // The programs' model on the engine: the central body fixed at the
  // origin, the orbiting one feeling it alone, every step watched.
  const RunSettings& settings = request.settings;
  System system{{{"centre", G * settings.central_mass, {0, 0, 0}, {0, 0, 0}},
                 {"body", G * settings.orbiting_mass, settings.start.pos, settings.start.vel}}};
  RunOutcome outcome{};
  if (request.own) {
    // The same model as a system: the orbiting body a test particle, which
    // leaves the centre where it is.
    system.bodies[1].gm = 0;
    if (request.own == OwnRun::wisdom_holman) {
      outcome = run(system, WisdomHolmanRun{.step = settings.dt, .steps = request.steps}, Sampling{1, 0}, watch);
    } else {
      const AdaptiveRun adaptive{.force = ForceModel::newtonian,
                                 .span = settings.span,
                                 .tolerance = request.tolerance,
                                 .first_step = request.first_step};
      outcome = run(system, adaptive, Sampling{1, 0}, watch);
    }
  } else {
    outcome = run(system, {settings.method, ForceModel::newtonian, settings.dt, request.steps},
                  FixedCentre{settings.form, settings.central_mass}, Sampling{1, 0}, watch);
  }
  if (outcome.end == RunEnd::not_finite && request.own == OwnRun::gauss_radau15) {
    watch.lost(outcome.steps + 1);
  } else if (outcome.end == RunEnd::not_finite) {
    // Not sampled by the run: the watch names its first figure gone.
    watch.at(outcome.steps, static_cast<double>(outcome.steps) * settings.dt, system.bodies[1].pos,
             system.bodies[1].vel);
  } else if (outcome.end == RunEnd::collision) {
    watch.collided(outcome.steps + 1, static_cast<double>(outcome.steps + 1) * settings.dt);
  }
  if (!watch.failure().empty()) {
    // The rows before it are the run's and go out; an --output file is not
    // replaced by a failed run.
    out.flush();
    throw Failure{not_finite_status, std::string{program} + ": " + watch.failure()};
  }
  // The programs count a run's steps after the first.
  watch.finish(static_cast<std::int32_t>(outcome.steps - 1), outcome.force_evaluations);
  table->finish();
  return 0;
}

}  // namespace helioloop::tools
