// The public interface over the physics: plain data in, the library's own
// types inside, every computation compiled here with the project's flags.

#include <stdexcept>
#include <utility>

#include "dynamics/fma_copy.hpp"
#include "dynamics/methods.hpp"
#include "dynamics/relativity.hpp"
#include "dynamics/system.hpp"
#include "dynamics/system_run.hpp"
#include "helioloop/kepler.hpp"
#include "helioloop/power.hpp"
#include "helioloop/run.hpp"
#include "helioloop/system.hpp"
#include "kepler/elements.hpp"
#include "kepler/kepler.hpp"
#include "power/inverse_three_halves.hpp"

namespace helioloop::api {

namespace {

// The public enumerations name the library's own values.
template <class Public, class Inner>
constexpr bool same(Public p, Inner i) {
  return static_cast<int>(p) == static_cast<int>(i);
}
// name_of, method_named and run cast between the two Method types by number, so reordering one
// side alone must fail to compile here rather than silently select another integrator.
static_assert(same(Method::semi_implicit, helioloop::Method::semi_implicit) &&
              same(Method::explicit_euler, helioloop::Method::explicit_euler) &&
              same(Method::leapfrog, helioloop::Method::leapfrog) && same(Method::rk4, helioloop::Method::rk4) &&
              same(Method::yoshida4, helioloop::Method::yoshida4));
// run casts the inner end back to the public one in the same way, so these values have to agree
// too.
static_assert(same(RunEnd::finished, helioloop::RunEnd::finished) &&
              same(RunEnd::stopped, helioloop::RunEnd::stopped) &&
              same(RunEnd::collision, helioloop::RunEnd::collision) &&
              same(RunEnd::not_finite, helioloop::RunEnd::not_finite));

Vect3d inside(const Vector& v) { return {v.x, v.y, v.z}; }
Vector outside(const Vect3d& v) { return {v.x, v.y, v.z}; }

// Body order is kept, so an index into the public system, such as heliocentric's centre, means the
// same body in the copy.
helioloop::System inside(const System& system) {
  helioloop::System s;
  s.bodies.reserve(system.bodies.size());
  for (const auto& b : system.bodies) {
    s.bodies.push_back({b.name, b.gm, inside(b.pos), inside(b.vel)});
  }
  return s;
}

// Into `to` in place: a sampled system keeps its names' storage.
void copy_out(const helioloop::System& from, System& to) {
  // Fits a target of any size: an empty System grows to the full count, while a view already
  // filled keeps its elements and only has their values overwritten.
  to.bodies.resize(from.bodies.size());
  for (std::size_t i = 0; i < from.bodies.size(); ++i) {
    const auto& b = from.bodies[i];
    auto& o = to.bodies[i];
    if (o.name != b.name) {
      o.name = b.name;
    }
    o.gm = b.gm;
    o.pos = outside(b.pos);
    o.vel = outside(b.vel);
  }
}

System outside(const helioloop::System& system) {
  System s;
  copy_out(system, s);
  return s;
}

helioloop::State inside(const State& s) { return {inside(s.pos), inside(s.vel)}; }

#if defined(HELIOLOOP_FMA_COPY)
// Flattening pulls the whole power into this function, so that its multiply-adds are compiled for
// the fma target. Call it only once has_fma() has said yes: a processor without those instructions
// cannot execute it.
[[gnu::target("fma"), gnu::flatten]] void powers_fma(const double* x, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = helioloop::inverse_three_halves<Power::exact_fma>(x[i]);
  }
}
#endif

// The build's own power, for processors without FMA and for builds that carry no FMA copy. Each
// x[i] is read before out[i] is written, so out may be x itself.
[[gnu::flatten]] void powers_native(const double* x, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = helioloop::inverse_three_halves<native_power>(x[i]);
  }
}

// Turns the inner run's samples into public ones and passes the observer's answer back unchanged.
// One view_ serves the whole run, so an observer that wants to keep a sample must copy it: the
// next call overwrites what the reference shows. The observer is held by reference and must
// outlive the relay.
class Relay final : public SystemObserver {
 public:
  explicit Relay(Observer& observer) : observer_{observer} {}
  bool sample(std::int64_t step, double time, const helioloop::System& system) override {
    copy_out(system, view_);
    return observer_.sample(step, time, view_);
  }

 private:
  Observer& observer_;
  System view_;
};

}  // namespace

double inverse_three_halves(double x) {
  double y = 0;
  // Goes through the array form with n = 1, so a single value takes the same choice of FMA or
  // native copy as a whole array and gets the same bits.
  inverse_three_halves(&x, &y, 1);
  return y;
}

void inverse_three_halves(const double* x, double* out, std::size_t n) {
#if defined(HELIOLOOP_FMA_COPY)
  if (detail::has_fma()) {
    powers_fma(x, out, n);
    return;
  }
#endif
  powers_native(x, out, n);
}

System barycentric(const System& system) { return outside(helioloop::barycentric(inside(system))); }

System heliocentric(const System& system, std::size_t centre) {
  // Checked before anything is indexed; an empty system refuses every centre, since even 0 >= 0
  // holds.
  if (centre >= system.bodies.size()) {
    throw std::invalid_argument("no body " + std::to_string(centre) + " to be the centre");
  }
  return outside(helioloop::heliocentric(inside(system), centre));
}

double energy(const System& system) { return helioloop::energy(inside(system)); }

double relativistic_energy(const System& system) { return helioloop::relativistic_energy(inside(system)); }

Vector angular_momentum(const System& system) { return outside(helioloop::angular_momentum(inside(system))); }

std::optional<std::string> fault(const System& system) {
  const auto s = inside(system);
  if (const auto f = helioloop::fault(s)) {
    return describe(*f, s);
  }
  return std::nullopt;
}

std::string_view name_of(Method method) { return facts_of(static_cast<helioloop::Method>(method)).name; }

// Compares names exactly, case included, and gives nullopt for an unknown one.
std::optional<Method> method_named(std::string_view name) {
  for (const auto& m : method_names) {
    if (name == m.name) {
      return static_cast<Method>(m.method);
    }
  }
  return std::nullopt;
}

// The run works on a private copy, and system is written only after it returns. An exception that
// leaves the run therefore leaves system as it was, and an observer that looks at system during
// the run still sees the start.
RunOutcome run(System& system, const FixedStepRun& settings, const Sampling& sampling, Observer& observer) {
  auto s = inside(system);
  const helioloop::FixedStepRun inner{
      static_cast<helioloop::Method>(settings.method),
      settings.force == Force::relativistic ? ForceModel::relativistic : ForceModel::newtonian, settings.step,
      settings.steps};
  Relay relay{observer};
  const auto o = helioloop::run(s, inner, {sampling.every_steps, sampling.every_seconds}, relay);
  // Copied back whatever the end, so a run that stopped early or met a collision also replaces the
  // caller's system.
  copy_out(s, system);
  return {static_cast<RunEnd>(o.end), o.steps, o.force_evaluations, o.first, o.second};
}

RunOutcome run(System& system, const FixedStepRun& settings) {
  struct Nothing final : Observer {
    bool sample(std::int64_t, double, const System&) override { return true; }
  } nothing;
  return run(system, settings, {}, nothing);
}

// Wraps the inner orbit so that the public header can do with a declaration of this type alone.
struct KeplerOrbit::Orbit {
  helioloop::KeplerOrbit orbit;
};

KeplerOrbit::KeplerOrbit(double gm, const State& start) {
  auto made = helioloop::KeplerOrbit::from_start(gm, inside(start));
  // The error has to be tested before value() is taken; it reaches the caller as the exception's
  // text.
  if (!made.ok()) {
    throw std::invalid_argument(made.error());
  }
  // Held as shared and const, so copies of a KeplerOrbit can use one orbit without copying it.
  orbit_ = std::make_shared<const Orbit>(Orbit{made.value()});
}

State KeplerOrbit::at(double t) const {
  const auto s = orbit_->orbit.at(t);
  return {outside(s.pos), outside(s.vel)};
}

double KeplerOrbit::period() const { return orbit_->orbit.period(); }

Elements elements_of(double gm, const State& state) {
  const auto e = helioloop::elements_of(gm, inside(state));
  return {e.a, e.e, e.argp, e.period};
}

}  // namespace helioloop::api
