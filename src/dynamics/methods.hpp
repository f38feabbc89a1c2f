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

namespace detail {

// A step's force evaluations by the method.
constexpr int forces(Method method) { return facts_of(method).forces; }

}  // namespace detail

}  // namespace helioloop
