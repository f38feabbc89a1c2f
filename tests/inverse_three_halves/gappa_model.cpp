// Writes the Gappa model of one of the power's fast paths from its C++: the
// path's arithmetic, instantiated on a number type that records each
// operation as a Gappa definition instead of computing it, and the cases the
// proof is run for, with the goals the code states.
//
//   helioloop-three-halves-gappa-model general|orbit-{,short-,linear-}{fma,dekker}
//
// Prints the definitions, each operation's rounding written out (rnd(...)),
// the exact ones (an error term, a residual, a scaling by a power of two)
// without; then one line "case K R GOAL" per proof. The operations take the
// names the proof's hints use, in the order the code makes them: an
// operation more or fewer than names fails here (status 1), one reordered or
// changed leaves the hints or the goal unproved.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "power/inverse_three_halves_detail.hpp"

namespace helioloop::test::gappa {

// A Gappa term: a definition's name, or an exact expression in parentheses.
class Traced {
 public:
  Traced() = default;
  explicit Traced(std::string term) : term_{std::move(term)} {}
  [[nodiscard]] const std::string& term() const { return term_; }

 private:
  std::string term_;
};

// The model being written: its definitions, and the names its operations
// take in turn.
class Model {
 public:
  explicit Model(std::vector<std::string> names) : names_{std::move(names)} {}

  [[nodiscard]] std::string peek() const { return next_ < names_.size() ? names_[next_] : "unnamed"; }

  Traced define(const std::string& value) {
    const std::string name = peek();
    if (next_ < names_.size()) {
      ++next_;
    } else {
      ++unnamed_;
    }
    return define_as(name, value);
  }

  Traced define_as(const std::string& name, const std::string& value) {
    text_.append(name).append(" = ").append(value).append(";\n");
    return Traced{name};
  }

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] bool every_name_taken_once() const { return next_ == names_.size() && unnamed_ == 0; }

 private:
  std::vector<std::string> names_;
  std::size_t next_ = 0;
  int unnamed_ = 0;
  std::string text_;
};

Model* model = nullptr;

// The terms one after the other (GCC 12 warns, wrongly, of overlapping
// copies in chains of std::string's operator+).
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) {
    out.append(p);
  }
  return out;
}

// A double exactly, as Gappa reads it: M or MbE.
std::string literal(double v) {
  if (v == 0) {
    return "0";
  }
  int e = 0;
  auto m = static_cast<std::int64_t>(std::ldexp(std::frexp(std::fabs(v), &e), 53));
  e -= 53;
  while (m % 2 == 0) {
    m /= 2;
    ++e;
  }
  const std::string text = e == 0 ? std::to_string(m) : join({std::to_string(m), "b", std::to_string(e)});
  return v < 0 ? join({"(-", text, ")"}) : text;
}

bool power_of_two(double v) {
  int e = 0;
  return std::fabs(std::frexp(v, &e)) == 0.5;
}

std::string term(const Traced& v) { return v.term(); }
std::string term(double v) { return literal(v); }

std::string rounded(const std::string& value) { return join({"rnd(", value, ")"}); }

Traced operator-(const Traced& a) { return Traced{join({"(-", a.term(), ")"})}; }
Traced operator+(const Traced& a, const Traced& b) { return model->define(rounded(join({a.term(), " + ", b.term()}))); }
Traced operator-(const Traced& a, const Traced& b) { return model->define(rounded(join({a.term(), " - ", b.term()}))); }
Traced operator*(const Traced& a, const Traced& b) { return model->define(rounded(join({a.term(), " * ", b.term()}))); }
// A scaling by a power of two is exact: every term stays normal.
Traced operator*(const Traced& a, double b) {
  const std::string product = join({a.term(), " * ", literal(b)});
  return power_of_two(b) ? Traced{join({"(", product, ")"})} : model->define(rounded(product));
}
Traced operator/(double a, const Traced& b) { return model->define(rounded(join({literal(a), " / ", b.term()}))); }
Traced sqrt(const Traced& a) { return model->define(rounded(join({"sqrt(", a.term(), ")"}))); }

// Given rather than shown: a·b = p + e exactly, by either kind of product.
template <Power products>
void exact_product(const Traced& a, const Traced& b, Traced& p, Traced& e) {
  p = model->define(rounded(join({a.term(), " * ", b.term()})));
  e = model->define(join({a.term(), " * ", b.term(), " - ", p.term()}));
}

// Given: c − a·b exact where the code says so, else rounded once, by
// either kind of product.
template <Power products, three_halves::Residual kind = three_halves::Residual::rounded, class C>
Traced residual(const C& c, const Traced& a, const Traced& b) {
  const std::string value = join({term(c), " - ", a.term(), " * ", b.term()});
  return model->define(kind == three_halves::Residual::exact ? value : rounded(value));
}

// Given: 1 − x·a rounded once near 1/x, by either kind of product.
template <Power products>
Traced near_one_residual(const Traced& x, const Traced& a) {
  return residual<products>(1.0, x, a);
}

// One rounding fused, two with Dekker's products, the product then named
// for the sum with _ab after it.
template <Power products, class A, class B, class C>
Traced madd(const A& a, const B& b, const C& c) {
  const std::string product = join({term(a), " * ", term(b)});
  if constexpr (products == Power::exact_fma) {
    return model->define(rounded(join({product, " + ", term(c)})));
  } else {
    const Traced ab = model->define_as(join({model->peek(), "_ab"}), rounded(product));
    return model->define(rounded(join({ab.term(), " + ", term(c)})));
  }
}

std::string record_general(Power products) {
  Model m{{"s", "e1", "p", "pl", "se", "d", "q", "r", "qd", "w", "c"}};
  model = &m;
  const Traced x = m.define_as("x", rounded("x_"));
  const three_halves::Terms<Traced> t = products == Power::exact_fma
                                            ? three_halves::approximate_terms<Power::exact_fma>(x)
                                            : three_halves::approximate_terms<Power::exact_dekker>(x);
  m.define_as("q_out", t.q.term());
  m.define_as("c_out", t.c.term());
  model = nullptr;
  return m.every_name_taken_once() ? m.text() : "";
}

// One of the orbit path's forms, path(x, y), with the names its operations
// take in order.
template <class Path>
std::string record_orbit_form(std::vector<std::string> names, Path path) {
  Model m{std::move(names)};
  model = &m;
  const Traced y = m.define_as("y", rounded("y_"));
  const Traced x = m.define_as("x", rounded("x_"));
  const three_halves::OrbitTerms<Traced> t = path(x, y);
  m.define_as("q_out", t.h.term());
  m.define_as("c_out", t.c.term());
  m.define_as("r1_out", t.r1.term());
  model = nullptr;
  return m.every_name_taken_once() ? m.text() : "";
}

template <Power products>
std::string record_orbit() {
  return record_orbit_form({"A", "B", "H", "L", "r1", "w", "lb", "r2", "q0", "q", "w15", "inner", "c", "half", "root"},
                           [](Traced x, Traced y) { return three_halves::refine_terms<products>(x, y); });
}

template <Power products>
std::string record_orbit_linear() {
  return record_orbit_form({"A", "B", "H", "L", "hk", "t0", "r1", "c", "root"},
                           [](Traced x, Traced y) { return three_halves::refine_linear_terms<products>(x, y); });
}

template <Power products>
std::string record_orbit_short() {
  return record_orbit_form({"A", "B", "H", "L", "hk", "hq", "lb", "xb", "t0", "r1", "m", "c", "root"},
                           [](Traced x, Traced y) { return three_halves::refine_short_terms<products>(x, y); });
}

// The orbit path's proofs, one per binade of |r1| from the largest the code
// takes (limit): for |r1| <= 2^-k, so |r| <= 2^-k + 2^-52, H + c lies within
// the stated bound at the binade's lower end (at 0 for the last, which
// covers all below), divided by more than √2 for the certainty test's own
// rounding.
std::string orbit_cases(double limit, double (*bound)(double)) {
  std::string cases;
  const int first = -std::ilogb(limit);
  for (int k = first; k <= 52; ++k) {
    const double lower = k == 52 ? 0 : std::ldexp(1, -k - 1);
    const double goal = bound(lower) * 181 / 256;
    const double range = std::ldexp(1, -k) + 0x1p-52;
    cases += join({"case ", std::to_string(k), " ", literal(range), " ", literal(goal), "\n"});
  }
  return cases;
}

// The linear form's one proof: wherever it takes the seed, H + c lies
// within its constant bound, divided as above.
std::string linear_cases() {
  const int k = -std::ilogb(three_halves::linear_limit);
  const double range = three_halves::linear_limit + 0x1p-52;
  return join(
      {"case ", std::to_string(k), " ", literal(range), " ", literal(three_halves::linear_bound * 181 / 256), "\n"});
}

}  // namespace helioloop::test::gappa

int main(int argc, char** argv) {
  namespace g = helioloop::test::gappa;
  namespace th = helioloop::three_halves;
  using helioloop::Power;
  const std::string_view which = argc == 2 ? argv[1] : "";
  std::string definitions;
  std::string cases;
  if (which == "general") {
    // Either kind of product makes the same operations.
    definitions = g::record_general(Power::exact_fma);
    if (definitions != g::record_general(Power::exact_dekker)) {
      definitions.clear();
    }
    // Within an eighth of the certainty test's bound: the 2^-100·q stated,
    // and a factor of two to spare.
    cases = g::join({"case all all ", g::literal(helioloop::three_halves::certainty_bound / 8), "\n"});
  } else if (which == "orbit-fma") {
    definitions = g::record_orbit<Power::exact_fma>();
    cases = g::orbit_cases(th::refine_limit, th::refine_bound<Power::exact_fma>);
  } else if (which == "orbit-dekker") {
    definitions = g::record_orbit<Power::exact_dekker>();
    cases = g::orbit_cases(th::refine_limit, th::refine_bound<Power::exact_fma>);
  } else if (which == "orbit-linear-fma") {
    definitions = g::record_orbit_linear<Power::exact_fma>();
    cases = g::linear_cases();
  } else if (which == "orbit-linear-dekker") {
    definitions = g::record_orbit_linear<Power::exact_dekker>();
    cases = g::linear_cases();
  } else if (which == "orbit-short-fma") {
    definitions = g::record_orbit_short<Power::exact_fma>();
    cases = g::orbit_cases(th::short_limit, th::refine_bound<Power::exact_fma>);
  } else if (which == "orbit-short-dekker") {
    definitions = g::record_orbit_short<Power::exact_dekker>();
    cases = g::orbit_cases(th::short_limit, th::refine_bound<Power::exact_fma>);
  } else {
    std::fprintf(stderr,
                 "usage: helioloop-three-halves-gappa-model "
                 "general|orbit-{,short-,linear-}{fma,dekker}\n");
    return 2;
  }
  if (definitions.empty()) {
    std::fprintf(stderr,
                 "helioloop-three-halves-gappa-model: the code's operations no longer match the model's names\n");
    return 1;
  }
  std::printf("%s%s", definitions.c_str(), cases.c_str());
  return 0;
}
