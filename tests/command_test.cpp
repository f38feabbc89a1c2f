// What the user commands are built on: the count of a run's steps, found
// before the run, against the loop itself; runs spread over threads, each
// once and the longest first; and the processors the affinity mask leaves.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "orbit.hpp"
#include "orbit_run.hpp"
#include "parallel_runs.hpp"
#include "programs.hpp"
#include "run_steps.hpp"

namespace helioloop {
namespace {

std::int64_t loop_steps(double dt, double span) {
  RunSettings settings = programs::simulator;
  settings.dt = dt;
  settings.span = span;
  std::int64_t steps = 0;
  const RunResult r = run_orbit(settings, [&](const StepState& /*state*/) { ++steps; });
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
  EXPECT_EQ(tools::run_steps(1, 9, 10), 10);
  EXPECT_EQ(tools::run_steps(1, 10, 10), std::nullopt) << "11 steps";
  EXPECT_EQ(tools::run_steps(1, 10, 11), 11);
  // A clock that never passes the span, its steps too small to move it.
  EXPECT_EQ(tools::run_steps(1e-30, 1e10, 1000), std::nullopt);
  EXPECT_EQ(tools::run_steps(1e-9, duration), std::nullopt);
  EXPECT_EQ(tools::most_steps, 2147483648);
}

TEST(RunLongestFirst, RunsEachOnceOnAnyNumberOfThreads) {
  const std::vector<double> costs = {3, 9, 1, 9, 4, 0, 2};
  for (const unsigned jobs : {1U, 2U, 3U, 7U, 100U}) {
    SCOPED_TRACE(jobs);
    std::vector<std::atomic<int>> runs(costs.size());
    tools::run_longest_first(costs, jobs, [&](std::size_t i) { ++runs[i]; });
    for (const std::atomic<int>& count : runs) {
      EXPECT_EQ(count, 1);
    }
  }
  std::vector<std::size_t> order;
  tools::run_longest_first(costs, 1, [&](std::size_t i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 4, 0, 6, 2, 5}));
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
  for (int cpu = 0, taken = 0; taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
  const unsigned seen = tools::available_cpus();
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(seen, 2U);
}

}  // namespace
}  // namespace helioloop
