#pragma once

// The methods as the commands, the study, the tests and the docs know them:
// each one's facts read from its scheme (src/dynamics/integrators.hpp),
// where they are written once.

#include <cstddef>

#include "dynamics/integrators.hpp"
#include "dynamics/orbit.hpp"

namespace helioloop {

struct MethodName {
  Method method;
  const char* name;  // as the user commands and the tools give it
  int order;         // of its global error
  bool symplectic;
  int forces;               // force evaluations a step
  bool first_same_as_last;  // its last force evaluation is the next step's first
};

template <Method method>
inline constexpr MethodName facts{method,
                                  detail::Scheme<method>::name,
                                  detail::Scheme<method>::order,
                                  detail::Scheme<method>::symplectic,
                                  detail::Scheme<method>::forces,
                                  detail::Scheme<method>::first_same_as_last};

// Every method, in the order the commands list them.
inline constexpr MethodName method_names[] = {
    facts<Method::semi_implicit>, facts<Method::explicit_euler>, facts<Method::leapfrog>,
    facts<Method::rk4>,           facts<Method::yoshida4>,
};

constexpr const MethodName& facts_of(Method method) {
  return detail::with_method(method, [](auto tag) -> const MethodName& { return facts<decltype(tag)::value>; });
}

// The methods with runs of their own rather than a Scheme's steps: the
// Wisdom–Holman map (src/dynamics/wisdom_holman.hpp), a fixed step, and the
// adaptive 15th-order Gauss–Radau (src/dynamics/gauss_radau_run.hpp).
enum class OwnRun { wisdom_holman, gauss_radau15 };

struct OwnRunName {
  OwnRun run;
  const char* name;  // as the user commands give it
  int order;         // of its global error
  bool symplectic;
  bool adaptive;  // chooses its own steps, to a tolerance
};

inline constexpr OwnRunName own_run_names[] = {
    {OwnRun::wisdom_holman, "wisdom-holman", 2, true, false},
    {OwnRun::gauss_radau15, "gauss-radau15", 15, false, true},
};

namespace detail {

// A step's force evaluations by the method.
constexpr int forces(Method method) { return facts_of(method).forces; }

}  // namespace detail

}  // namespace helioloop
