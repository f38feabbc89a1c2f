// What the user commands are built on: the count of a run's steps, found
// before the run, against the loop itself; runs spread over threads, each
// once and the longest first; the processors the affinity mask leaves; and
// the command lines' quoting and numbers.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/command_line.hpp"
#include "commands/parallel_runs.hpp"
#include "commands/run_steps.hpp"
#include "dynamics/orbit.hpp"
#include "dynamics/orbit_run.hpp"
#include "process/failure.hpp"
#include "reports/programs.hpp"
#include "splitmix.hpp"

namespace helioloop {
namespace {

// Counts by running the real loop: the simulator's settings with only the step and the span
// replaced, and a callback that adds one per state it is handed. This is the reference run_steps()
// is held to, so it must not use run_steps() itself.
std::int64_t loop_steps(double dt, double span) {
  RunSettings settings = programs::simulator;
  settings.dt = dt;
  settings.span = span;
  std::int64_t steps = 0;
  const RunResult r = run_orbit(settings, [&](const StepState& /*state*/) { ++steps; });
  // The callback sees one state more than the run reports as iterations. The returned count
  // includes that extra state, and run_steps() has to include it too.
  EXPECT_EQ(steps, r.iterations + std::int64_t{1});
  return steps;
}

TEST(RunSteps, CountsWhatTheLoopMakes) {
  struct Case {
    double dt, span;
  };
  // Sums that round: 0.1 s steps pass 1 s after 11 of them, not 10, where
  // span / dt is 10; a span the steps end on exactly takes one step more.
  const Case cases[] = {{0.1, 1},  {0.1, 0.3}, {0.7, 7},    {10, duration}, {10, 0},
                        {10, 9.9}, {1e-3, 1},  {3, 1e-300}, {1e6, 1e5},     {86400, duration}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dt << " s over " << c.span << " s");
    EXPECT_EQ(tools::run_steps(c.dt, c.span), loop_steps(c.dt, c.span));
  }
}

TEST(RunSteps, RefusesMoreThanTheLimit) {
  // The third argument is the largest count still accepted, not the first one refused. Steps of 1
  // s over 9 s make 10, which equals the limit and passes; over 10 s they make 11, which a limit
  // of 10 turns into nullopt and a limit of 11 lets through.
  EXPECT_EQ(tools::run_steps(1, 9, 10), 10);
  EXPECT_EQ(tools::run_steps(1, 10, 10), std::nullopt) << "11 steps";
  EXPECT_EQ(tools::run_steps(1, 10, 11), 11);
  // A clock that never passes the span, its steps too small to move it.
  EXPECT_EQ(tools::run_steps(1e-30, 1e10, 1000), std::nullopt);
  // No limit is given here, so the default one has to refuse a run of nanosecond steps over the
  // full duration.
  EXPECT_EQ(tools::run_steps(1e-9, duration), std::nullopt);
}

// GNU quotearg's quoting in the C locale, but that UTF-8 passes whole.
// A command line as getopt_long reads one, over the options a help lists.
const tools::Command listed{"cmd", R"(Usage: cmd [OPTION]... [FILE]...
  --step SECONDS   the step
  --steps N        the span
  --state X,Y      the start
  --summary        one row
  --table steps    one table
  --table years    another
Prose that names --summa is no option.
)",
                            true};

// What each argument reads as, "name=value" for an option with one.
std::vector<std::string> read(const std::vector<std::string>& args) {
  // As in main(), the first entry is the command's own name. The pointers borrow from args, which
  // outlives the parser, and no null pointer closes the array: the count passed along is what
  // bounds it.
  std::vector<const char*> argv{"cmd"};
  for (const std::string& arg : args) {
    argv.push_back(arg.c_str());
  }
  tools::CommandLine line{listed, static_cast<int>(argv.size()), argv.data()};
  std::vector<std::string> seen;
  // An empty name from next() means that the arguments are used up.
  for (std::string_view name = line.next(); !name.empty(); name = line.next()) {
    std::string each{name};
    // An operand is its own text and has no value. Of the listed options, --summary is the one the
    // help shows without a value, so value() is not asked for after it.
    if (!line.is_operand() && name != "--summary") {
      each += "=" + std::string{line.value()};
    }
    seen.push_back(each);
  }
  return seen;
}

// Turns a refusal into its message, checking on the way that its status is the one for wrong
// usage. Arguments that are read without a Failure give "not refused", which matches none of the
// expected messages, so the caller's comparison fails.
std::string refusal(const std::vector<std::string>& args) {
  try {
    read(args);
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.status(), tools::usage_status);
    return failure.what();
  }
  return "not refused";
}

TEST(CommandLine, TakesAbbreviationsAndADoubleDashAsGetoptLongDoes) {
  using V = std::vector<std::string>;
  // --stat fits --state alone and --sum fits --summary alone. The help has two lines for --table,
  // yet --tab is not ambiguous, since both lines name the same option.
  EXPECT_EQ(read({"--step", "5", "--stat", "1,2", "--sum", "--steps=9", "--tab=years", "a"}),
            (V{"--step=5", "--state=1,2", "--summary", "--steps=9", "--table=years", "a"}))
      << "a whole name is no abbreviation of a longer one";
  EXPECT_EQ(read({"--step", "--state"}), (V{"--step=--state"})) << "a value however it looks";
  // The first -- is swallowed and ends the options; the second comes after it and is an operand
  // like the rest.
  EXPECT_EQ(read({"--summary", "--", "--step", "-", "--"}), (V{"--summary", "--step", "-", "--"}))
      << "operands after --";
  EXPECT_EQ(read({"--"}), V{});
  // The possibilities come in the order of the help. --summary is missing here because --st is no
  // prefix of it; the shorter --s below brings it in.
  EXPECT_EQ(refusal({"--st", "5"}),
            "cmd: option '--st' is ambiguous; possibilities: '--step' '--steps' '--state' (try 'cmd --help')");
  EXPECT_EQ(refusal({"--s"}),
            "cmd: option '--s' is ambiguous; possibilities: '--step' '--steps' '--state' "
            "'--summary' (try 'cmd --help')");
  EXPECT_EQ(refusal({"--summa=1"}), "cmd: option '--summary' takes no value (try 'cmd --help')");
  EXPECT_EQ(refusal({"--stepss"}), "cmd: unknown option '--stepss' (try 'cmd --help')");
  // The name before the equals sign is empty, which is a prefix of every option. It must be
  // refused as unknown, not listed as ambiguous.
  EXPECT_EQ(refusal({"--=1"}), "cmd: unknown option '--' (try 'cmd --help')");
  EXPECT_EQ(refusal({"--ste", "5"}),
            "cmd: option '--ste' is ambiguous; possibilities: '--step' '--steps' (try 'cmd --help')");
  EXPECT_EQ(refusal({"--stat"}), "cmd: option '--state' needs a value (try 'cmd --help')");

  // Leaves out the third member, which is true in the command above; by default operands are
  // refused.
  const tools::Command no_operands{"cmd", listed.help};
  const char* const argv[] = {"cmd", "--", "--step"};
  tools::CommandLine line{no_operands, 3, argv};
  EXPECT_THROW(line.next(), Failure) << "an operand after -- is still one";
}

TEST(CommandLine, AnswersHelpAndVersionCutShortTooByThrowingTheAnswer) {
  // The help text above lists neither --help nor --version, so both have to be known to the parser
  // itself, in abbreviation too.
  for (const auto& [option, text] : {std::pair<std::string, std::string>{"--he", listed.help},
                                     {"--help", listed.help},
                                     {"--v", tools::version_line("cmd") + "\n"}}) {
    SCOPED_TRACE(option);
    try {
      // The answer must be thrown as soon as its option is read: were the parser to go on, --bogus
      // would raise a Failure instead.
      read({"--sum", option, "--bogus"});
      ADD_FAILURE() << "no answer";
    } catch (const Answer& answer) {
      EXPECT_EQ(answer.what(), text);
    }
  }
  EXPECT_EQ(refusal({"--help=x"}), "cmd: option '--help' takes no value (try 'cmd --help')");
}

TEST(Quote, EscapesWhatWouldLeaveTheLineOrReachTheTerminalRaw) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // A byte that may not pass becomes a backslash and three octal digits: 0x1b is 27, so \033.
  // Malformed UTF-8 is escaped byte by byte. Of a long text 64 bytes are kept; in the last case
  // the two-byte character sits on bytes 64 and 65, so the cut falls back to 63, and the length
  // told is 63 + 2 + 40 = 105.
  const Case cases[] = {
      {"semi", "'semi'"},
      {"", "''"},
      {"x\nfake", "'x\\nfake'"},
      {"\a\b\t\v\f\r", "'\\a\\b\\t\\v\\f\\r'"},
      {"\x1b[31m", "'\\033[31m'"},
      {std::string{"\x01\x7f", 2}, "'\\001\\177'"},
      {"it's \\", "'it\\'s \\\\'"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x88\x86t \xf0\x9f\x9a\x80", "'\xc3\xa9t\xc3\xa9 \xe2\x88\x86t \xf0\x9f\x9a\x80'"},
      {"\xff\xfe", "'\\377\\376'"},
      {"\xc3", "'\\303'"},                             // cut short
      {"\xc3\x28", "'\\303('"},                        // no continuation
      {"\xc0\xaf", "'\\300\\257'"},                    // overlong
      {"\xed\xa0\x80", "'\\355\\240\\200'"},           // a surrogate
      {"\xf4\x90\x80\x80", "'\\364\\220\\200\\200'"},  // past U+10FFFF
      {"\xc2\x85", "'\\302\\205'"},                    // NEL, a C1 control
      {"\xc2\xa0",
       "'\xc2\xa0'"},  // no-break space      // Long texts by their start and length, no character cut in two.
      {std::string(80, 'x'), "'" + std::string(80, 'x') + "'"},
      {std::string(100000, '9'), "'" + std::string(64, '9') + "'... (100000 bytes)"},
      {std::string(63, 'x') + "\xc3\xa9" + std::string(40, 'x'), "'" + std::string(63, 'x') + "'... (105 bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tools::quote(c.text), c.quoted);
  }
}

TEST(Decimal, ReadsDecimalNumbersAndTellsWhatElseItIs) {
  using Kind = tools::Decimal::Kind;
  struct Case {
    const char* text;
    Kind kind;
    double value;
  };
  // Overflow and underflow are told apart from text that is no number. 1e-400 underflows because
  // its digits are not zero, while 0e-400 is exactly zero and so a number.
  const Case cases[] = {
      {"10", Kind::number, 10},
      {"0.1", Kind::number, 0.1},
      {".5", Kind::number, 0.5},
      {"5.", Kind::number, 5},
      {"-2.5e3", Kind::number, -2500},
      {"1E+2", Kind::number, 100},
      {"4.9e-324", Kind::number, 4.9e-324},  // the smallest subnormal
      {"2.2250738585072011e-308", Kind::number, 2.2250738585072011e-308},
      {"1.7976931348623157e308", Kind::number, 1.7976931348623157e308},
      {"1e400", Kind::overflow, 0},
      {"-1e400", Kind::overflow, 0},
      {"1e-400", Kind::underflow, 0},
      {"-1e-400", Kind::underflow, 0},
      {"0e-400", Kind::number, 0},
      {"", Kind::not_a_number, 0},
      {"-", Kind::not_a_number, 0},
      {".", Kind::not_a_number, 0},
      {"1e", Kind::not_a_number, 0},
      {"1e+", Kind::not_a_number, 0},
      {"+1", Kind::not_a_number, 0},
      {" 1", Kind::not_a_number, 0},
      {"1 ", Kind::not_a_number, 0},
      {"0x10", Kind::not_a_number, 0},
      {"inf", Kind::not_a_number, 0},
      {"nan", Kind::not_a_number, 0},
      {"1,5", Kind::not_a_number, 0},
      {"10s", Kind::not_a_number, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const tools::Decimal d = tools::decimal(c.text);
    EXPECT_EQ(d.kind, c.kind);
    // For the other kinds the value is left unchecked; the zeros in the table only fill the field.
    if (c.kind == Kind::number) {
      EXPECT_EQ(d.value, c.value);
    }
  }
  // -0 equals 0 in a comparison, so the sign has to be asked for separately.
  EXPECT_TRUE(std::signbit(tools::decimal("-0").value));
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Where the library has from_chars for double, its nearest doubles are
// strtod's: the same answers whichever library a build has.
TEST(Decimal, AgreesWithFromChars) {
  std::uint64_t state = 20261221;
  for (int i = 0; i < 100'000; ++i) {
    const std::uint64_t r = support::splitmix64(state);
    char text[64];
    // The mask clears the sign and the lowest exponent bit. The exponent can then not be all ones,
    // which rules out infinity and NaN. The precision runs from 0 to 24 digits after the point,
    // from texts that round coarsely to ones longer than a double needs.
    std::snprintf(text, sizeof text, "%.*e", static_cast<int>(r % 25), std::bit_cast<double>(r & 0x7fefffffffffffffU));
    double expected = 0;
    // With no digits after the point the largest double prints as 2e+308, which is out of range.
    if (std::from_chars(text, text + std::strlen(text), expected).ec != std::errc{}) {
      continue;  // rounded past the largest double
    }
    const tools::Decimal d = tools::decimal(text);
    ASSERT_EQ(d.kind, tools::Decimal::Kind::number) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(d.value), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}
#endif

TEST(RunLongestFirst, RunsEachOnceOnAnyNumberOfThreads) {
  const std::vector<double> costs = {3, 9, 1, 9, 4, 0, 2};
  for (const unsigned jobs : {1U, 2U, 3U, 7U, 100U}) {
    SCOPED_TRACE(jobs);
    // Atomic, as several threads may count at once; in C++20 they start at zero.
    std::vector<std::atomic<int>> runs(costs.size());
    tools::run_longest_first(costs, jobs, [&](std::size_t i) { ++runs[i]; });
    for (const std::atomic<int>& count : runs) {
      EXPECT_EQ(count, 1);
    }
  }
  // With a single job the order is fixed and push_back needs no lock. The costs come out as 9, 9,
  // 4, 3, 2, 1, 0, and the two equal ones keep their order, index 1 before 3.
  std::vector<std::size_t> order;
  tools::run_longest_first(costs, 1, [&](std::size_t i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 4, 0, 6, 2, 5}));
}

// The checkers' form: each thread's own state, indexed by the thread.
TEST(ShareOut, GivesEachNumberOnceToThreadsNumberedBelowTheJobs) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
    for (const unsigned jobs : {1U, 3U, 2000U}) {
      SCOPED_TRACE(std::to_string(count) + " numbers, " + std::to_string(jobs) + " jobs");
      std::vector<std::vector<std::size_t>> taken(jobs);
      // The callback gets its thread's number and a take() that hands out numbers until it returns
      // empty. Every thread writes to its own list, so none is locked; the assertion leaves the
      // callback before a number out of range could index past the lists.
      const unsigned threads = tools::share_out(count, jobs, [&](unsigned thread, const tools::Take& take) {
        ASSERT_LT(thread, jobs);
        for (std::optional<std::size_t> i = take(); i; i = take()) {
          taken[thread].push_back(*i);
        }
      });
      EXPECT_GE(threads, 1U);
      // No more threads than numbers: 1000 numbers and 2000 jobs allow 1000. With no numbers the
      // minimum is 0, and the outer maximum still allows one thread.
      EXPECT_LE(threads, std::max<std::size_t>(std::min<std::size_t>(jobs, count), 1));
      std::vector<std::size_t> all;
      for (const std::vector<std::size_t>& each : taken) {
        EXPECT_TRUE(std::is_sorted(each.begin(), each.end())) << "in order";
        all.insert(all.end(), each.begin(), each.end());
      }
      std::sort(all.begin(), all.end());
      std::vector<std::size_t> expected(count);
      std::iota(expected.begin(), expected.end(), std::size_t{0});
      // Equality with 0 to count - 1 after sorting shows both that no number was lost and that
      // none was given twice.
      EXPECT_EQ(all, expected);
    }
  }
}

TEST(JobsNumber, IsAWholeNumberOfThreadsInRange) {
  EXPECT_EQ(tools::jobs_number("3"), 3U);
  EXPECT_EQ(tools::jobs_number("1024"), 1024U);
  // The whole text must be digits and the value within 1 to 1024. The last one is too large even
  // for 64 bits and must not wrap into the range.
  for (const char* bad : {"3x", "0", "-1", "1025", "", " 3", "3 ", "+3", "1e3", "99999999999999999999"}) {
    EXPECT_EQ(tools::jobs_number(bad), std::nullopt) << bad;
  }
}

// Two threads and two runs that each wait for the other: only runs that
// really go at once can finish.
TEST(RunLongestFirst, RunsAtOnceOnMoreThanOneThread) {
  std::mutex lock;
  std::condition_variable both;
  int arrived = 0;
  tools::run_longest_first({1, 1}, 2, [&](std::size_t /*i*/) {
    std::unique_lock<std::mutex> held{lock};
    ++arrived;
    both.notify_all();
    // Waiting releases the lock, which lets the other run in. The condition is tested before the
    // wait, so the second to arrive goes straight on. Runs made one after the other would fail
    // here after 60 seconds rather than hang.
    EXPECT_TRUE(both.wait_for(held, std::chrono::seconds(60), [&] { return arrived == 2; }));
  });
  EXPECT_EQ(arrived, 2);
}

TEST(AvailableCpus, AreTheAffinityMasks) {
  cpu_set_t saved;
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  const int total = CPU_COUNT(&saved);
  EXPECT_EQ(tools::available_cpus(), static_cast<unsigned>(total));
  if (total < 2) {
    GTEST_SKIP() << "one processor: no smaller mask to set";
  }
  // The first two processors of the mask.
  cpu_set_t two;
  CPU_ZERO(&two);
  // The loop has no bound on cpu: it ends because at least two processors are known to be set. A
  // mask of 2, 5 and 7 gives 2 and 5.
  for (int cpu = 0, taken = 0; taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
  // Read under the smaller mask but compared only after the old one is back, so that a wrong count
  // cannot leave the tests that follow on two processors.
  const unsigned seen = tools::available_cpus();
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(seen, 2U);
}

}  // namespace
}  // namespace helioloop
