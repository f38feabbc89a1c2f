// The step counter's edge, counted sum by sum: two billion additions.

#include <gtest/gtest.h>

#include <optional>

#include "commands/run_steps.hpp"

namespace helioloop {
namespace {

// INT32_MAX whole steps and the one past the span, or one step more.
TEST(RunStepsAtTheCountersEdge, TakesTheLastStepItCanCountAndNoMore) {
  EXPECT_EQ(tools::run_steps(1024, 1024.0 * 2147483647), 2147483648);
  EXPECT_EQ(tools::run_steps(1024, 1024.0 * 2147483648), std::nullopt);
}

}  // namespace
}  // namespace helioloop
