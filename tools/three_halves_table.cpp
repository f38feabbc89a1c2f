// Arguments of the exact x^-1.5 with its results, for an independent check
// in high precision. One line per argument, as bit patterns in hex:
//
//   x  x^-1.5  q  c        (q and c, the fast path's approximation, only
//                           with --approximation and in the fast range)
//   end N                  (the last line: N lines came before it)
//
//   helioloop-three-halves quick|full [--part I/N] [--approximation]
//
// Both lists hold every binade's edges (subnormal ones too), a thousand
// doubles on each side of the overflow and underflow boundaries, arguments
// just off powers of four, whose results lie within 2^-46 ulp of a rounding
// boundary, and pseudo-random doubles uniform in their bit patterns, that is
// log-uniform over the whole positive range: 200 thousand in quick, ten
// million in full. Then the runs' own arguments, the squared radius of every
// step of the three programs' years: every 64th in quick, all in full.
// --part I/N prints only the arguments whose index is I modulo N.

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "command_line.hpp"
#include "formatted.hpp"
#include "inverse_three_halves_detail.hpp"
#include "orbit_run.hpp"
#include "output.hpp"
#include "programs.hpp"
#include "splitmix.hpp"
#include "start_up.hpp"
#include "table_output.hpp"
#include "whole_number.hpp"

namespace {

namespace th = helioloop::three_halves;

constexpr const char* program = "helioloop-three-halves";

class Printer {
 public:
  Printer(helioloop::Output& out, long part, long parts, bool approximation)
      : lines_{out}, part_{part}, parts_{parts}, approximation_{approximation} {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  // The last line counts the others, so that a reader sees a cut table.
  ~Printer() { lines_.write("end " + std::to_string(printed_) + "\n"); }

  void operator()(double x) {
    if (index_++ % parts_ != part_) {
      return;
    }
    const double y = helioloop::inverse_three_halves(x);
    using helioloop::tools::formatted;
    if (approximation_ && th::in_fast_range(x)) {
      const th::Approximation a = th::approximate<helioloop::native_power>(x);
      lines_.write(formatted("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", bits(x), bits(y),
                             bits(a.q), bits(a.c)));
    } else {
      lines_.write(formatted("%016" PRIx64 " %016" PRIx64 "\n", bits(x), bits(y)));
    }
    ++printed_;
  }

 private:
  static std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

  helioloop::Output& lines_;
  long part_;
  long parts_;
  bool approximation_;
  long index_ = 0;
  long printed_ = 0;
};

double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

void edges(Printer& print) {
  constexpr std::uint64_t fraction = (std::uint64_t{1} << 52) - 1;
  for (std::uint64_t biased = 1; biased < 2047; ++biased) {
    const std::uint64_t base = biased << 52;
    for (const std::uint64_t f : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, fraction / 2, fraction / 2 + 1,
                                  fraction - 1, fraction}) {
      print(from_bits(base | f));
    }
  }
  for (int k = 0; k < 52; ++k) {
    const std::uint64_t low = std::uint64_t{1} << k;
    print(from_bits(low));
    print(from_bits(low + 1));
    print(from_bits(2 * low - 1));
  }
}

// Where x^-1.5 crosses 2^1024 (beyond the largest double), the smallest
// normal, the smallest subnormal and half of it: x = t^(-2/3), a thousand doubles on either side.
void boundaries(Printer& print) {
  for (const double log2_t : {1024.0, -1022.0, -1074.0, -1075.0}) {
    const auto centre = std::bit_cast<std::int64_t>(std::exp2(log2_t * (-2.0 / 3.0)));
    for (std::int64_t d = -1000; d <= 1000; ++d) {
      print(from_bits(static_cast<std::uint64_t>(centre + d)));
    }
  }
}

// x = 4^k·(1 − n·2^-53) gives x^-1.5 = 8^-k·(1 + 0.75·n·2^-52 + 1.875·n²·2^-106 + ...):
// for n ≡ 2 (mod 4) the result sits 1.875·n²·2^-54 ulp above a midpoint.
// In the subnormal results the spacing is coarser and other n fall there.
void near_midpoints(Printer& print) {
  for (int k = -511; k <= 511; ++k) {
    const double power = std::ldexp(1.0, 2 * k);
    const auto centre = std::bit_cast<std::int64_t>(power);
    for (std::int64_t n = 1; n <= 64; ++n) {
      print(from_bits(static_cast<std::uint64_t>(centre - n)));
      print(from_bits(static_cast<std::uint64_t>(centre + n)));
    }
  }
}

void random(Printer& print, long count) {
  std::uint64_t state = 20261221;
  for (long i = 0; i < count; ++i) {
    // Uniform over the positive finite bit patterns: 0x0...1 to 0x7fef...f.
    const std::uint64_t b = helioloop::support::splitmix64(state) % 0x7fefffffffffffffU + 1;
    print(from_bits(b));
  }
}

void runs(Printer& print, long every) {
  struct Arguments {
    Printer& print;
    long every;
    long step = 0;
    void operator()(const helioloop::StepState& state) {
      if (step++ % every == 0) {
        print(state.r2);
      }
    }
  };
  for (const helioloop::RunSettings& settings :
       {helioloop::programs::simulator, helioloop::programs::energy_program, helioloop::programs::baseline}) {
    print(helioloop::eah * helioloop::eah);  // the first step's
    Arguments arguments{print, every};
    helioloop::run_orbit(settings, arguments);
  }
}

const helioloop::tools::Command command{program,
                                        R"(Usage: helioloop-three-halves quick|full [--part I/N] [--approximation]
Print arguments of the exact x^-1.5 with its results as bit patterns in hex,
for a check in high precision.

  --part I/N        only the arguments whose index is I modulo N
  --approximation   with the fast path's approximation q and c
)",
                                        true};

}  // namespace

int main(int argc, char** argv) {
  helioloop::start_up(program);
  helioloop::tools::CommandLine line{command, argc, argv};
  std::optional<bool> full;
  long part = 0;
  long parts = 1;
  bool approximation = false;
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    if (line.is_operand() && !full && (name == "quick" || name == "full")) {
      full = name == "full";
    } else if (name == "--approximation") {
      line.no_value();
      approximation = true;
    } else if (name == "--part") {
      // I/N: the Ith of N parts, counted from 0.
      const std::string_view share = line.value();
      const std::size_t slash = share.find('/');
      const std::optional<long> ith = helioloop::tools::whole_number(share.substr(0, slash));
      const std::optional<long> of =
          slash == std::string_view::npos ? std::nullopt : helioloop::tools::whole_number(share.substr(slash + 1));
      if (!ith || !of || *of < 1 || *ith < 0 || *ith >= *of) {
        line.refuse_value(name, share, "I/N with 0 <= I < N");
      }
      part = *ith;
      parts = *of;
    } else {
      line.refuse_unknown();
    }
  }
  if (!full) {
    line.refuse("which list: quick or full");
  }
  helioloop::tools::TableOutput table{program, std::nullopt};
  {
    Printer print{table.out(), part, parts, approximation};
    edges(print);
    boundaries(print);
    near_midpoints(print);
    random(print, *full ? 10'000'000 : 200'000);
    runs(print, *full ? 1 : 64);
  }
  table.finish();
  return 0;
}
