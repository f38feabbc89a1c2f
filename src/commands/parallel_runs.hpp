#pragma once

// Independent runs spread over the machine's processors: the one pool of
// worker threads of the study and the checkers. Each run writes only its
// own result, so what the caller gets does not depend on how many threads
// there were or which of them ran what.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace helioloop::tools {

// The processors this process may run on: its CPU affinity mask (taskset,
// cgroups) where the system keeps one, else what the library counts; at
// least 1.
unsigned available_cpus();

// --jobs N: a whole number of threads from 1 to most_jobs, written as
// whole_number reads it ("3x" and "03 " are none); more threads than runs
// would idle, and far more is surely a slip.
inline constexpr unsigned most_jobs = 1024;
std::optional<unsigned> jobs_number(std::string_view text);

// Hands out the numbers below a count, each once and in order, to whichever
// thread asks next; nullopt once all are given out.
using Take = std::function<std::optional<std::size_t>()>;

// work(thread, take) on at most `jobs` threads at once, the caller's among
// them, thread counting from 0 (state a thread keeps of its own is indexed
// by it); each calls take() until it gives nullopt, so the count is shared
// out as the threads get through it. Where the system refuses another
// thread, the threads already there do the rest. Returns the threads that
// ran, at least 1.
unsigned share_out(std::size_t count, unsigned jobs,
                   const std::function<void(unsigned thread, const Take& take)>& work);

// run(i) for every i below costs.size(), on at most jobs threads, the
// costliest first, so that the longest run starts at once and the short
// ones fill in around it.
void run_longest_first(const std::vector<double>& costs, unsigned jobs, const std::function<void(std::size_t)>& run);

}  // namespace helioloop::tools
