#pragma once

// Four doubles as one number, for the power's arithmetic, which is written
// once for any number type (see Terms in inverse_three_halves_detail.hpp):
// each lane takes the same operations in the same order as a double would,
// so each lane's result has the same bits. GCC's and Clang's vector
// extensions compile them to whatever the function's target has: one
// 256-bit instruction an operation with AVX, two 128-bit ones with SSE2 or
// NEON, four scalar ones elsewhere. Only the fused multiply-add form is
// given: the lanes serve the products that hardware fuses.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "power/inverse_three_halves_detail.hpp"

#if defined(__GNUC__)
#define HELIOLOOP_HAS_LANES 1
#define HELIOLOOP_LANES_INLINE [[gnu::always_inline]] inline
namespace helioloop::three_halves {

inline constexpr std::size_t lane_count = 4;

class Lanes {
 public:
  using Vector = double __attribute__((vector_size(32)));
  using Mask = std::int64_t __attribute__((vector_size(32)));

  Lanes() = default;
  // Copied as one vector: GCC copies a trivially copyable class of one
  // vector member in 16-byte pieces through integer registers.
  HELIOLOOP_LANES_INLINE Lanes(const Lanes& o) : v_{o.v_} {}
  HELIOLOOP_LANES_INLINE Lanes& operator=(const Lanes& o) {
    v_ = o.v_;
    return *this;
  }
  ~Lanes() = default;
  // A double in every lane: the constants of the arithmetic.
  Lanes(double d) : v_{d, d, d, d} {}  // NOLINT(google-explicit-constructor)
  explicit Lanes(Vector v) : v_{v} {}

  // Lane by lane: where p's entries were just stored one by one, a wide
  // load waits for the stores to leave the store buffer, where each narrow
  // one takes its value straight from them.
  HELIOLOOP_LANES_INLINE static Lanes gather(const double* p) { return Lanes{Vector{p[0], p[1], p[2], p[3]}}; }
  HELIOLOOP_LANES_INLINE static Lanes load(const double* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return Lanes{v};
  }
  // From a copy: a copy of the member through its address would keep the
  // whole of an aggregate of lanes in memory.
  HELIOLOOP_LANES_INLINE void store(double* p) const {
    const Vector v = v_;
    std::memcpy(p, &v, sizeof v);
  }

  [[nodiscard]] HELIOLOOP_LANES_INLINE double operator[](std::size_t i) const { return v_[i]; }
  [[nodiscard]] HELIOLOOP_LANES_INLINE Vector vector() const { return v_; }

 private:
  Vector v_;
};

HELIOLOOP_LANES_INLINE Lanes operator+(const Lanes& a, const Lanes& b) { return Lanes{a.vector() + b.vector()}; }
HELIOLOOP_LANES_INLINE Lanes operator-(const Lanes& a, const Lanes& b) { return Lanes{a.vector() - b.vector()}; }
HELIOLOOP_LANES_INLINE Lanes operator*(const Lanes& a, const Lanes& b) { return Lanes{a.vector() * b.vector()}; }
HELIOLOOP_LANES_INLINE Lanes operator-(const Lanes& a) { return Lanes{-a.vector()}; }

HELIOLOOP_LANES_INLINE Lanes::Mask operator>(const Lanes& a, const Lanes& b) { return a.vector() > b.vector(); }
HELIOLOOP_LANES_INLINE Lanes::Mask operator>=(const Lanes& a, const Lanes& b) { return a.vector() >= b.vector(); }
HELIOLOOP_LANES_INLINE Lanes::Mask operator<(const Lanes& a, const Lanes& b) { return a.vector() < b.vector(); }
HELIOLOOP_LANES_INLINE Lanes::Mask operator<=(const Lanes& a, const Lanes& b) { return a.vector() <= b.vector(); }
HELIOLOOP_LANES_INLINE Lanes::Mask operator==(const Lanes& a, const Lanes& b) { return a.vector() == b.vector(); }

// Whether every lane of a comparison's mask holds.
HELIOLOOP_LANES_INLINE bool all(const Lanes::Mask& m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// a·b + c rounded once, lane by lane: one fused instruction where the
// target has them.
HELIOLOOP_LANES_INLINE Lanes fused(const Lanes& a, const Lanes& b, const Lanes& c) {
  Lanes::Vector r = a.vector();
  for (std::size_t i = 0; i < lane_count; ++i) {
    r[i] = __builtin_fma(a[i], b[i], c[i]);
  }
  return Lanes{r};
}

HELIOLOOP_LANES_INLINE Lanes fabs(const Lanes& a) {
  constexpr auto magnitude = static_cast<std::int64_t>(0x7fffffffffffffff);
  return Lanes{reinterpret_cast<Lanes::Vector>(reinterpret_cast<Lanes::Mask>(a.vector()) & magnitude)};
}

// The power's operations on lanes, the fused forms alone.
template <Power products>
HELIOLOOP_LANES_INLINE void exact_product(const Lanes& a, const Lanes& b, Lanes& p, Lanes& e) {
  static_assert(products == Power::exact_fma, "lanes take the fused products alone");
  p = a * b;
  e = fused(a, b, -p);
}

template <Power products, Residual kind = Residual::rounded>
HELIOLOOP_LANES_INLINE Lanes residual(const Lanes& c, const Lanes& a, const Lanes& b) {
  static_assert(products == Power::exact_fma, "lanes take the fused products alone");
  return fused(-a, b, c);
}

template <Power products>
HELIOLOOP_LANES_INLINE Lanes madd(const Lanes& a, const Lanes& b, const Lanes& c) {
  static_assert(products == Power::exact_fma, "lanes take the fused products alone");
  return fused(a, b, c);
}

}  // namespace helioloop::three_halves

#endif
