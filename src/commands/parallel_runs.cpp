/*
 * Counts the usable processors, reads a --jobs value and spreads numbered work over threads.
 * share_out hands out numbers from one shared atomic counter, the calling thread working beside
 * its helpers, and run_longest_first sorts runs by falling cost before passing them on. The work
 * must not throw: an exception leaving it in a helper ends the program.
 */
#include "commands/parallel_runs.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

#include "commands/whole_number.hpp"

namespace helioloop::tools {

unsigned available_cpus() {
#if defined(CPU_COUNT)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&mask));
  }
#endif
  // hardware_concurrency may return 0 where it cannot tell.
  return std::max(1U, std::thread::hardware_concurrency());
}

std::optional<unsigned> jobs_number(std::string_view text) {
  const std::optional<long> jobs = whole_number(text);
  if (!jobs || *jobs < 1 || *jobs > static_cast<long>(most_jobs)) {
    return std::nullopt;
  }
  return static_cast<unsigned>(*jobs);
}

unsigned share_out(std::size_t count, unsigned jobs,
                   const std::function<void(unsigned thread, const Take& take)>& work) {
  std::atomic<std::size_t> next{0};
  const Take take = [&]() -> std::optional<std::size_t> {
    // The counter runs on past count, once for each call that gets nullopt.
    const std::size_t taken = next++;
    return taken < count ? std::optional{taken} : std::nullopt;
  };
  // With a count of 0 the caller's thread still calls work once.
  const auto threads =
      static_cast<unsigned>(std::min<std::size_t>(std::max(jobs, 1U), std::max<std::size_t>(count, 1)));
  std::vector<std::thread> helpers;
  helpers.reserve(threads);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work, t, std::cref(take));
    } catch (const std::system_error&) {
      break;  // no thread to be had: fewer do the rest
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  work(0, take);
  // The helpers use take and next, locals of this function, so they must end before it returns.
  for (std::thread& helper : helpers) {
    helper.join();
  }
  return static_cast<unsigned>(helpers.size()) + 1;
}

void run_longest_first(const std::vector<double>& costs, unsigned jobs, const std::function<void(std::size_t)>& run) {
  std::vector<std::size_t> order(costs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so that equal costs keep their index order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
  share_out(order.size(), jobs, [&](unsigned /*thread*/, const Take& take) {
    for (std::optional<std::size_t> taken = take(); taken; taken = take()) {
      run(order[*taken]);
    }
  });
}

}  // namespace helioloop::tools
