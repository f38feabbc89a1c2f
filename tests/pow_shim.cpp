// Defines pow for the whole test executable, so that the core library linked
// into it calls this one. No header here may declare pow itself.

#include "pow_shim.hpp"

#include <dlfcn.h>

#include <bit>
#include <cstdlib>

#include "splitmix.hpp"

namespace {

enum class Mode { exact, random, biased };

Mode mode = Mode::exact;
std::uint64_t state = 0;  // splitmix64
std::int64_t bias = 0;
std::uint64_t calls = 0;
std::uint64_t moved_calls = 0;  // results returned with other bits than the platform's

using PowFn = double (*)(double, double);

PowFn platform_pow() {
  static const PowFn real = [] {
    auto* found = reinterpret_cast<PowFn>(::dlsym(RTLD_NEXT, "pow"));
    if (found == nullptr) {
      std::abort();
    }
    return found;
  }();
  return real;
}

std::uint64_t next_random() { return helioloop::support::splitmix64(state); }

// ulps steps away from zero (negative: towards it); finite values only,
// which is all the orbit gives.
double moved(double value, std::int64_t ulps) {
  const auto stepped = std::bit_cast<std::int64_t>(value) + ulps;
  return std::bit_cast<double>(stepped);
}

}  // namespace

namespace {

double perturbed(double exact) {
  switch (mode) {
    case Mode::exact:
      return exact;
    case Mode::random:
      return moved(exact, static_cast<std::int64_t>(next_random() % 3) - 1);
    case Mode::biased:
      return moved(exact, bias);
  }
  return exact;
}

}  // namespace

extern "C" double pow(double x, double y) {
  const double exact = platform_pow()(x, y);
  const double result = perturbed(exact);
  ++calls;
  if (std::bit_cast<std::uint64_t>(result) != std::bit_cast<std::uint64_t>(exact)) {
    ++moved_calls;
  }
  return result;
}

namespace helioloop::test {

void pow_exact() {
  mode = Mode::exact;
  calls = 0;
  moved_calls = 0;
}

void pow_random_ulps(std::uint64_t seed) {
  mode = Mode::random;
  state = seed;
  calls = 0;
  moved_calls = 0;
}

void pow_biased_ulps(std::int64_t ulps) {
  mode = Mode::biased;
  bias = ulps;
  calls = 0;
  moved_calls = 0;
}

std::uint64_t pow_calls() { return calls; }

std::uint64_t pow_moved_calls() { return moved_calls; }

}  // namespace helioloop::test
