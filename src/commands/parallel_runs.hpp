#pragma once

// Independent runs spread over the machine's processors. Each run writes
// only its own result, so what the caller gets does not depend on how many
// threads there were or which of them ran what.

#include <cstddef>
#include <functional>
#include <vector>

namespace helioloop::tools {

// The processors this process may run on: its CPU affinity mask (taskset,
// cgroups) where the system keeps one, else what the library counts; at
// least 1.
unsigned available_cpus();

// run(i) for every i below costs.size(), on at most jobs threads, the
// caller's among them; the costliest first, so that the longest run starts
// at once and the short ones fill in around it. Where the system refuses
// another thread, the threads already there do the rest.
void run_longest_first(const std::vector<double>& costs, unsigned jobs, const std::function<void(std::size_t)>& run);

}  // namespace helioloop::tools
