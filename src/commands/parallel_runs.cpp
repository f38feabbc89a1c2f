#include "commands/parallel_runs.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

namespace helioloop::tools {

unsigned available_cpus() {
#if defined(CPU_COUNT)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&mask));
  }
#endif
  return std::max(1U, std::thread::hardware_concurrency());
}

void run_longest_first(const std::vector<double>& costs, unsigned jobs, const std::function<void(std::size_t)>& run) {
  std::vector<std::size_t> order(costs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });

  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t taken = next++; taken < order.size(); taken = next++) {
      run(order[taken]);
    }
  };
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1U), order.size());
  std::vector<std::thread> helpers;
  helpers.reserve(threads);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: fewer do the rest
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) {
    helper.join();
  }
}

}  // namespace helioloop::tools
