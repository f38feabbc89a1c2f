#pragma once

// helioloop-orbit: the programs' run loop with the user's step, span,
// method, velocity form and start, as CSV. Rows sampled from the steps, or
// with --summary the run's result in one row; one table with one header row
// either way.

#include <cstdint>
#include <optional>
#include <string>

#include "commands/orbit_measures.hpp"
#include "commands/orbit_request.hpp"
#include "commands/progress.hpp"
#include "dynamics/orbit_run.hpp"
#include "dynamics/system_run.hpp"
#include "kepler/elements.hpp"
#include "kepler/kepler.hpp"
#include "process/output.hpp"

namespace helioloop::tools {

// The command, from its command line to its exit status.
int orbit_command(int argc, char** argv);

// The header row of the request's table.
std::string orbit_header(const OrbitRequest& request);

// What a row shows of a step: the time as the step count times the step,
// and the radius, speed and energy as the loop computed them, or, where a
// square or a product there left a double's range, formed again so that
// they do not.
struct OrbitSample {
  double time = 0;  // s
  double r = 0, v = 0, e = 0;
  Vect3d pos{0, 0, 0}, vel{0, 0, 0};
};

// The exact orbit of a start, and a position's error against it at a time.
class ExactOrbit {
 public:
  ExactOrbit(double gm, const State& start) : start_{start}, orbit_{KeplerOrbit::from_start(gm, start).value()} {}

  [[nodiscard]] PositionError error(double time, const Vect3d& pos) const {
    // At time 0 the exact orbit is the start itself.
    return position_error(time == 0 ? start_ : orbit_.at(time), pos);
  }

 private:
  State start_;
  KeplerOrbit orbit_;
};

// Watches every step: ends the run on a figure that is not finite, says
// once that the orbit is unbound, and writes the sampled rows or gathers the
// summary.
class OrbitWatch : public SystemObserver {
 public:
  OrbitWatch(const OrbitRequest& request, Output& out, std::int64_t every);

  // The run's start (step 0), whose row it writes, and each step after.
  bool sample(std::int64_t step, double time, const System& system) override;

  // A step's state: false, with the failure said, where a figure is not
  // finite.
  bool at(std::int64_t step, double time, const Vect3d& pos, const Vect3d& vel);

  // The step that met the central body, which the run left unfinished.
  void collided(std::int64_t step, double time);
  // gauss-radau15's forces turned non-finite in the step after the last
  // sampled one, whose state it keeps.
  void lost(std::int64_t step);

  // Why the run was ended early, or empty.
  [[nodiscard]] const std::string& failure() const { return failure_; }

  // The last row, or the summary with the run's count of force evaluations.
  void finish(std::int32_t iterations, std::int64_t force_evaluations);

 private:
  [[nodiscard]] OrbitSample figures(double time, const Vect3d& pos, const Vect3d& vel) const;
  void write(const OrbitSample& s);
  void follow_elements(const OrbitSample& s);
  void write_summary(std::int32_t iterations, std::int64_t force_evaluations);

  const OrbitRequest& request_;
  Output& out_;
  std::int64_t every_;
  double gm_;
  double start_energy_;
  double potential_;  // J·m, of the energy as the programs form it
  Progress progress_;
  bool unbound_said_;
  std::optional<ExactOrbit> exact_;
  Elements start_elements_{};
  std::int64_t step_ = 0;
  OrbitSample last_{};
  bool last_written_ = false;
  bool tracked_ = false;
  double maxr_ = 0, minr_ = 0, maxv_ = 0, minv_ = 0, maxe_ = 0, mine_ = 0;
  double largest_error_ = 0;
  // The secular figures' samples: a and argp followed across its turns.
  std::int64_t element_steps_ = 1;  // between two samples
  SecularTrend a_trend_{1};
  SecularTrend argp_trend_{1};
  double argp_ = 0;
  double turned_ = 0;
  double least_e_ = 0;
  std::string failure_;
};

}  // namespace helioloop::tools
