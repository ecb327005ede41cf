// The program's own pause lasts at least (us / 1000) + 1 milliseconds.
#include "util/g_time.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(Usleep, PausesAtLeastTheMillisecondsAsked) {
  // Each pair gives the microseconds asked and the least milliseconds expected, us / 1000 + 1.
  // Only a lower bound is checked, since a pause may run longer.
  const std::pair<int, int> cases[] = {{0, 1}, {999, 1}, {1000, 2}, {10000, 11}};
  for (const auto& [us, ms] : cases) {
    const auto start = std::chrono::steady_clock::now();
    g_time::usleep(us);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(ms)) << us << " us";
  }
}
