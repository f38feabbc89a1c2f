// The exact power against MPFR, argument by argument, to the bit: pure
// (inverse_three_halves and both kinds of product), the hinted form with
// every kind of hint, and the error bounds the fast paths state: the general
// path's 2^-100·q and the orbit path's own.
//
//   helioloop-three-halves-mpfr quick|full [--jobs N] [--hard-cases FILE]
//
// The arguments: pseudo-random bit patterns over every positive finite
// double (log-uniform, subnormals included); every binade's edges and a
// thousand doubles around each power of two; the nearest doubles to the
// arguments whose results would be midpoints, with their neighbours; the
// programs' own squared radii; the orbit's range of r² densely, its ends
// and the aphelion's r² every double of a block; the special arguments; and
// the hard cases of FILE. quick takes a hundredth of
// each (every 64th of the runs'). Prints per list the count, the wrong
// results and the arguments whose results lie nearest a rounding boundary;
// exits 1 if any result is wrong, 2 on a bad argument.

#include <mpfr.h>

#if defined(__linux__)
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arguments.hpp"
#include "commands/parallel_runs.hpp"
#include "dynamics/orbit_run.hpp"
#include "hard_cases.hpp"
#include "hint_kinds.hpp"
#include "power/inverse_three_halves_detail.hpp"
#include "reports/programs.hpp"

namespace {

using helioloop::Power;
namespace th = helioloop::three_halves;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

// x^-1.5 rounded to nearest double, subnormals included, and how far the
// exact value lies from the nearest rounding boundary, in ulps of the
// result. The exact value is bracketed by the cubes of x^-1/2 rounded down
// and up at 120 bits; where the bracket holds a boundary (never so far), it
// asks MPFR's own pow at 53 bits.
class Oracle {
 public:
  Oracle() {
    mpfr_inits2(120, lo_, hi_, nullptr);
    mpfr_inits2(360, lo3_, hi3_, mid_, ylo_wide_, nullptr);
    mpfr_inits2(53, x_, ylo_, yhi_, exponent_, nullptr);
    mpfr_set_d(exponent_, -1.5, MPFR_RNDN);
  }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;
  ~Oracle() { mpfr_clears(lo_, hi_, lo3_, hi3_, mid_, ylo_wide_, x_, ylo_, yhi_, exponent_, nullptr); }

  struct Answer {
    double y;
    double distance;  // ulps from the nearest midpoint; infinite where exact or special
  };

  Answer operator()(double x) {
    if (!(x > 0) || std::isinf(x)) {
      return {special(x), inf};
    }
    mpfr_set_d(x_, x, MPFR_RNDN);
    mpfr_rec_sqrt(lo_, x_, MPFR_RNDD);
    mpfr_rec_sqrt(hi_, x_, MPFR_RNDU);
    mpfr_sqr(lo3_, lo_, MPFR_RNDD);  // exact at 360 bits
    mpfr_mul(lo3_, lo3_, lo_, MPFR_RNDD);
    mpfr_sqr(hi3_, hi_, MPFR_RNDU);
    mpfr_mul(hi3_, hi3_, hi_, MPFR_RNDU);
    const double ylo = to_double(ylo_, lo3_);
    const double yhi = to_double(yhi_, hi3_);
    if (bits(ylo) != bits(yhi)) {
      ++fallbacks;
      return {pow53(x), 0};
    }
    if (std::isinf(ylo) || ylo == 0) {
      return {ylo, inf};
    }
    // Distance of the bracket's middle from y's nearer neighbouring midpoint,
    // in MPFR throughout: near the subnormals the offset itself is no double.
    const double up = std::nextafter(ylo, inf) - ylo;
    const double down = ylo - std::nextafter(ylo, 0.0);
    mpfr_add(mid_, lo3_, hi3_, MPFR_RNDN);
    mpfr_div_2ui(mid_, mid_, 1, MPFR_RNDN);
    mpfr_sub_d(mid_, mid_, ylo, MPFR_RNDN);
    mpfr_div_d(mid_, mid_, mpfr_sgn(mid_) >= 0 ? up : down, MPFR_RNDN);
    const double distance = 0.5 - std::fabs(mpfr_get_d(mid_, MPFR_RNDN));
    return {ylo, distance};
  }

  // Whether q + c lies within bound of x^-1.5, for the x of the last call
  // (positive and finite): both ends of the bracket must.
  bool within(double q, double c, double bound) {
    mpfr_set_d(mid_, q, MPFR_RNDN);
    mpfr_add_d(mid_, mid_, c, MPFR_RNDN);  // exact at 360 bits
    for (mpfr_t* end : {&lo3_, &hi3_}) {
      mpfr_sub(ylo_wide_, mid_, *end, MPFR_RNDN);
      mpfr_abs(ylo_wide_, ylo_wide_, MPFR_RNDN);
      if (mpfr_cmp_d(ylo_wide_, bound) >= 0) {
        return false;
      }
    }
    return true;
  }

  long fallbacks = 0;

 private:
  static constexpr double inf = std::numeric_limits<double>::infinity();

  static double special(double x) {
    if (std::isnan(x) || (x < 0 && !std::isinf(x))) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    return x == 0 ? inf : 0.0;  // ±0 to +inf; ±inf to +0
  }

  // v rounded to a double, with double's exponent range and subnormals.
  static double to_double(mpfr_t y, const mpfr_t v) {
    int t = mpfr_set(y, v, MPFR_RNDN);
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    t = mpfr_check_range(y, t, MPFR_RNDN);
    mpfr_subnormalize(y, t, MPFR_RNDN);
    const double d = mpfr_get_d(y, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return d;
  }

  double pow53(double x) {
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_set_d(x_, x, MPFR_RNDN);
    int t = mpfr_pow(ylo_, x_, exponent_, MPFR_RNDN);
    t = mpfr_subnormalize(ylo_, t, MPFR_RNDN);
    const double d = mpfr_get_d(ylo_, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return d;
  }

  mpfr_t lo_, hi_, lo3_, hi3_, mid_, ylo_wide_, x_, ylo_, yhi_, exponent_;
};

// The nearest double to the argument whose x^-1.5 is the midpoint m exactly:
// m^(-2/3), at 160 bits, then rounded.
double argument_of(double m_low, double m_high) {
  mpfr_t m, t;
  mpfr_inits2(160, m, t, nullptr);
  mpfr_set_d(m, m_low, MPFR_RNDN);
  mpfr_add_d(m, m, m_high, MPFR_RNDN);  // exact: the midpoint of two doubles
  mpfr_sqr(t, m, MPFR_RNDN);
  mpfr_cbrt(t, t, MPFR_RNDN);
  mpfr_ui_div(t, 1, t, MPFR_RNDN);
  const double x = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clears(m, t, nullptr);
  return x;
}

struct Hard {
  double distance;
  double x;
};

// One list's tally: its count, what was wrong, its nearest cases.
struct Tally {
  explicit Tally(std::string n) : name{std::move(n)} {}
  std::string name;
  std::atomic<long> checked{0};
  std::atomic<long> wrong{0};
  std::mutex lock;
  std::vector<std::string> reports;
  std::vector<Hard> hardest;
};

constexpr std::size_t kept = 6;

struct Worker {
  Oracle oracle;
  std::vector<Hard> hardest;
  long checked = 0;
  long wrong = 0;
  std::vector<std::string> reports;

  void check(double x) {
    const Oracle::Answer want = oracle(x);
    ++checked;
    auto expect = [&](const char* name, double got, double hint) {
      const bool same = std::isnan(want.y) ? std::isnan(got) : bits(got) == bits(want.y);
      if (!same) {
        ++wrong;
        if (reports.size() < 10) {
          char line[200];
          std::snprintf(line, sizeof line,
                        "  wrong: %s(%016" PRIx64 ", hint %016" PRIx64 ") = %016" PRIx64 ", MPFR %016" PRIx64, name,
                        bits(x), bits(hint), bits(got), bits(want.y));
          reports.emplace_back(line);
        }
      }
    };
    expect("inverse_three_halves", helioloop::inverse_three_halves(x), 0);
    expect("seeded dekker", th::seeded<Power::exact_dekker>(x), 0);
    expect("seeded fma", th::seeded<Power::exact_fma>(x), 0);
    expect("general dekker", th::power<Power::exact_dekker>(x), 0);
    expect("general fma", th::power<Power::exact_fma>(x), 0);
    for (const helioloop::PowerHint& h : helioloop::test::hint_kinds(x)) {
      helioloop::PowerHint hint = h;
      expect("hinted", helioloop::inverse_three_halves<helioloop::native_power>(x, hint), th::extrapolated(h));
      helioloop::PowerHint dekker = h;
      expect("hinted dekker", th::hinted<Power::exact_dekker>(x, dekker), th::extrapolated(h));
    }
    // The stated bounds: the general path's, and the orbit path's, long,
    // short and linear, where each takes the seed (none the last, off by
    // 2^-12: a limit loosened that far fails here).
    const double root = 1 / std::sqrt(x);
    if (th::in_fast_range(x)) {
      for (const th::Approximation a :
           {th::approximate<Power::exact_fma>(x), th::approximate<Power::exact_dekker>(x)}) {
        if (!oracle.within(a.q, a.c, a.q * 0x1p-100)) {
          ++wrong;
          if (reports.size() < 10) {
            char line[200];
            std::snprintf(line, sizeof line, "  beyond 2^-100: approximate(%016" PRIx64 ")", bits(x));
            reports.emplace_back(line);
          }
        }
      }
    }
    if (std::isfinite(want.distance) && want.distance > 0) {
      for (const double seed :
           {th::in_orbit_range(x) ? th::seed_root<helioloop::native_power>(x) : 0.0, root, root * (1 + 0x1p-22),
            root * (1 - 0x1.fp-22), root * (1 + 0x1p-44), root * (1 - 0x1.fp-28), root * (1 + 0x1p-12)}) {
        const th::Refined f = th::refine<helioloop::native_power>(x, seed);
        const th::Refined near = th::refine_short<helioloop::native_power>(x, seed);
        const th::Refined nearest = th::refine_linear<helioloop::native_power>(x, seed);
        // Dekker's linear form has a residual of its own, near 1/x.
        const th::Refined dekker = th::refine_linear<Power::exact_dekker>(x, seed);
        if ((f.usable && !oracle.within(f.a.q, f.a.c, f.bound)) ||
            (near.usable && !oracle.within(near.a.q, near.a.c, near.bound)) ||
            (nearest.usable && !oracle.within(nearest.a.q, nearest.a.c, nearest.bound)) ||
            (dekker.usable && !oracle.within(dekker.a.q, dekker.a.c, dekker.bound))) {
          ++wrong;
          if (reports.size() < 10) {
            char line[200];
            std::snprintf(line, sizeof line, "  beyond its bound: refine(%016" PRIx64 ", %016" PRIx64 ")", bits(x),
                          bits(seed));
            reports.emplace_back(line);
          }
        }
      }
    }
    if (want.distance < 1e-9) {
      note({want.distance, x});
    }
  }

  void note(Hard h) {
    if (hardest.size() == kept && h.distance >= hardest.back().distance) {
      return;
    }
    if (std::any_of(hardest.begin(), hardest.end(), [&](const Hard& o) { return bits(o.x) == bits(h.x); })) {
      return;
    }
    hardest.push_back(h);
    std::sort(hardest.begin(), hardest.end(), [](const Hard& a, const Hard& b) { return a.distance < b.distance; });
    if (hardest.size() > kept) {
      hardest.pop_back();
    }
  }
};

// Runs argument(i) for i in [0, count) over the workers, and tallies.
void run_list(Tally& tally, long count, unsigned jobs, const std::function<void(Worker&, long)>& check_index) {
  long fallbacks = 0;
  std::mutex merge;
  helioloop::tools::share_out(static_cast<std::size_t>(count), jobs,
                              [&](unsigned /*thread*/, const helioloop::tools::Take& take) {
                                {
                                  Worker w;
                                  for (std::optional<std::size_t> i = take(); i; i = take()) {
                                    check_index(w, static_cast<long>(*i));
                                  }
                                  const std::lock_guard<std::mutex> guard{merge};
                                  tally.checked += w.checked;
                                  tally.wrong += w.wrong;
                                  fallbacks += w.oracle.fallbacks;
                                  tally.reports.insert(tally.reports.end(), w.reports.begin(), w.reports.end());
                                  for (const Hard& h : w.hardest) {
                                    tally.hardest.push_back(h);
                                  }
                                }
                                // MPFR keeps caches and a pool of integers for each thread:
                                // given back before the thread ends, or they are lost with it.
                                mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
                                mpfr_free_pool();
                              });
  std::sort(tally.hardest.begin(), tally.hardest.end(),
            [](const Hard& a, const Hard& b) { return a.distance < b.distance; });
  if (tally.hardest.size() > kept) {
    tally.hardest.resize(kept);
  }
  std::printf("%-10s %11ld arguments, %ld wrong, %ld bracketed a boundary\n", tally.name.c_str(), tally.checked.load(),
              tally.wrong.load(), fallbacks);
  for (const std::string& r : tally.reports) {
    std::printf("%s\n", r.c_str());
  }
  for (const Hard& h : tally.hardest) {
    std::printf("  near a boundary: x %016" PRIx64 " y %016" PRIx64 ", 2^%.1f ulp\n", bits(h.x),
                bits(helioloop::inverse_three_halves(h.x)), std::log2(h.distance));
  }
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr, "usage: helioloop-three-halves-mpfr quick|full [--jobs N] [--hard-cases FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return usage();
  }
  const std::string_view list = argv[1];
  if (list != "quick" && list != "full") {
    return usage();
  }
  unsigned jobs = helioloop::tools::available_cpus();
  std::string hard_cases;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--jobs" && i + 1 < argc) {
      const std::optional<unsigned> n = helioloop::tools::jobs_number(argv[++i]);
      if (!n) {
        return usage();
      }
      jobs = *n;
    } else if (arg == "--hard-cases" && i + 1 < argc) {
      hard_cases = argv[++i];
    } else {
      return usage();
    }
  }
  if (!mpfr_buildopt_tls_p()) {
    jobs = 1;  // the exponent range is then shared between threads
  }
  const long scale = list == "full" ? 1 : 100;
  long total = 0;
  long wrong = 0;
  auto finish = [&](Tally& t) {
    total += t.checked;
    wrong += t.wrong;
  };

  std::vector<double> hard;
  std::vector<double> listed;
  if (!hard_cases.empty()) {
    for (const helioloop::test::HardCase& c : helioloop::test::read_hard_cases(hard_cases)) {
      hard.push_back(c.x);
      listed.push_back(c.y);
    }
    if (hard.empty()) {
      std::fprintf(stderr, "helioloop-three-halves-mpfr: cannot read hard cases from %s\n", hard_cases.c_str());
      return 2;
    }
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0,
                             -0.0,
                             inf,
                             -inf,
                             std::numeric_limits<double>::quiet_NaN(),
                             -1.0,
                             -0x1p-1074,
                             -std::numeric_limits<double>::max()};
  hard.insert(hard.end(), std::begin(specials), std::end(specials));
  {
    // The file's own results are MPFR's too, or the file is wrong.
    Oracle oracle;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (bits(oracle(hard[i]).y) != bits(listed[i])) {
        std::printf("  the file lists %016" PRIx64 " for %016" PRIx64 ", MPFR gives %016" PRIx64 "\n", bits(listed[i]),
                    bits(hard[i]), bits(oracle(hard[i]).y));
        ++wrong;
      }
    }
    Tally t{"hard"};
    run_list(t, static_cast<long>(hard.size()), 1,
             [&](Worker& w, long i) { w.check(hard[static_cast<std::size_t>(i)]); });
    finish(t);
  }
  {
    // A thousand doubles on each side of every listed case (quick: ten): the
    // overflow and underflow boundaries' neighbourhoods among them.
    Tally t{"near hard"};
    const long side = scale == 1 ? 1000 : 10;
    const long per = 2 * side;
    run_list(t, static_cast<long>(listed.size()) * per, jobs, [&](Worker& w, long i) {
      const std::int64_t centre = static_cast<std::int64_t>(bits(hard[static_cast<std::size_t>(i / per)]));
      const long k = i % per;
      const std::int64_t b = centre + (k < side ? k - side : k - side + 1);
      if (b > 0 && b < 0x7ff0000000000000) {
        w.check(from_bits(static_cast<std::uint64_t>(b)));
      }
    });
    finish(t);
  }
  {
    // Uniform over the bit patterns 0x0...1 to 0x7fef...f.
    Tally t{"random"};
    run_list(t, 50'000'000 / scale, jobs, [](Worker& w, long i) {
      w.check(helioloop::test::arguments::any_positive(20261221, static_cast<std::uint64_t>(i)));
    });
    finish(t);
  }
  {
    // Each binade's first and last doubles and its middle, every power of two
    // with a thousand neighbours on each side (quick: ten).
    Tally t{"edges"};
    const long side = scale == 1 ? 1000 : 10;
    const long per = 2 * side + 1 + 4;
    run_list(t, 2046 * per, jobs, [side, per](Worker& w, long i) {
      const auto base = static_cast<std::uint64_t>(i / per + 1) << 52;
      const long k = i % per;
      constexpr std::uint64_t fraction = (std::uint64_t{1} << 52) - 1;
      const std::uint64_t extra[] = {fraction, fraction / 2, fraction / 2 + 1, 1};
      const std::uint64_t b = k < 4 ? base + extra[k] : base + static_cast<std::uint64_t>(k - 4 - side);
      w.check(from_bits(b));
    });
    finish(t);
  }
  {
    // A result y log-uniform over the doubles, the midpoint above it, the
    // argument nearest the one that would give that midpoint, and that
    // argument's two neighbours on each side.
    Tally t{"midpoints"};
    run_list(t, 20'000'000 / scale, jobs, [](Worker& w, long i) {
      const auto centre = static_cast<std::uint64_t>(i / 5);
      const double y = helioloop::test::arguments::any_positive(1975, centre);
      const double x = argument_of(y, std::nextafter(y, std::numeric_limits<double>::infinity()));
      const auto b = static_cast<std::int64_t>(bits(x)) + (i % 5) - 2;
      if (b > 0 && b < 0x7ff0000000000000) {
        w.check(from_bits(static_cast<std::uint64_t>(b)));
      }
    });
    finish(t);
  }
  {
    // The squared radius of every step of the programs' years.
    std::vector<double> r2;
    const long every = scale == 1 ? 1 : 64;
    for (const helioloop::Program& program : helioloop::programs::table) {
      long step = 0;
      r2.push_back(helioloop::eah * helioloop::eah);
      helioloop::run_orbit(program.settings, [&](const helioloop::StepState& s) {
        if (step++ % every == 0) {
          r2.push_back(s.r2);
        }
      });
    }
    Tally t{"runs"};
    run_list(t, static_cast<long>(r2.size()), jobs,
             [&](Worker& w, long i) { w.check(r2[static_cast<std::size_t>(i)]); });
    finish(t);
  }
  {
    // The orbit's range of r², as the seed's header gives it: evenly spaced
    // bit patterns, and every double of a block straddling each end and
    // around the aphelion's r².
    Tally t{"orbit"};
    const long count = 20'000'000 / scale;
    const long block = count / 4;
    const std::uint64_t aphelion = bits(helioloop::eah * helioloop::eah);
    const std::uint64_t centres[] = {th::orbit_low, th::orbit_low + th::orbit_span, aphelion};
    run_list(t, count, jobs, [=](Worker& w, long i) {
      const auto u = static_cast<std::uint64_t>(i / 4);
      if (i % 4 == 0) {
        w.check(helioloop::test::arguments::orbit_range(u, static_cast<std::uint64_t>(block)));
      } else {
        w.check(from_bits(centres[i % 4 - 1] - static_cast<std::uint64_t>(block / 2) + u));
      }
    });
    finish(t);
  }
  std::printf("checked %ld arguments, %ld wrong\n", total, wrong);
  return wrong == 0 ? 0 : 1;
}
