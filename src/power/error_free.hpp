#pragma once

// Error-free transformations: a sum or a product of two doubles as its
// rounded value and its exact error, from + − × of doubles alone. Exact
// only where each operation rounds to double on its own, and for the
// products only where nothing overflows and the error does not underflow.

namespace helioloop::error_free {

// Dekker's products are exact only if each product and sum rounds on its
// own: an includer's flags that fuse multiply-adds would make them wrong in
// the last bits. So they turn contraction off for themselves, whatever the
// flags (GCC by a function attribute, Clang by a pragma in the body).
#if defined(__clang__)
#define HELIOLOOP_UNFUSED
#define HELIOLOOP_UNFUSED_BODY _Pragma("clang fp contract(off)")
#elif defined(__GNUC__)
#define HELIOLOOP_UNFUSED [[gnu::optimize("fp-contract=off")]]
#define HELIOLOOP_UNFUSED_BODY
#else
#define HELIOLOOP_UNFUSED
#define HELIOLOOP_UNFUSED_BODY
#endif

// a + b = s + e exactly (Knuth's two-sum).
inline void two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// a + b = s + e exactly, for |a| >= |b| or a = 0 (Dekker's fast two-sum).
inline void fast_two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  e = b - (s - a);
}

// a = hi + lo exactly, by Veltkamp's split: halves of 26 and 27 bits (the
// sign in lo), whose products with another split's are exact. No
// a·(2^27 + 1) beyond the range.
HELIOLOOP_UNFUSED inline void split(double a, double& hi, double& lo) {
  HELIOLOOP_UNFUSED_BODY
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double t = a * splitter;
  hi = t - (t - a);
  lo = a - hi;
}

// a·b = p + e exactly, by Dekker's product: the four partial products of
// the halves recover the error of a·b.
HELIOLOOP_UNFUSED inline void product(double a, double b, double& p, double& e) {
  HELIOLOOP_UNFUSED_BODY
  p = a * b;
  double ah = 0;
  double al = 0;
  split(a, ah, al);
  double bh = 0;
  double bl = 0;
  split(b, bh, bl);
  e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
}

}  // namespace helioloop::error_free
