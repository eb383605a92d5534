/*
 * Checks the clock's arithmetic on a hand-moved steady time, then once against the real one.
 */
#include "host/fixed_start_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace vyn::host {
namespace {

using namespace std::chrono_literals;

TEST(FixedStartClock, StartsAtTheChosenInstantAndRunsAtNormalSpeed) {
  auto steady = std::chrono::steady_clock::time_point{} + 1000h;
  FixedStartClock clock(1'798'790'340'000, [&] { return steady; });  // 2026-12-31 23:59 in LA
  EXPECT_EQ(clock.now_ms(), 1'798'790'340'000u);
  // 999 µs rounds down to 0 ms; the next 1 µs completes the first millisecond.
  steady += 999us;
  EXPECT_EQ(clock.now_ms(), 1'798'790'340'000u) << "whole milliseconds only";
  steady += 1us;
  EXPECT_EQ(clock.now_ms(), 1'798'790'340'001u);
  steady += 90s;
  EXPECT_EQ(clock.now_ms(), 1'798'790'430'001u);
}

TEST(FixedStartClock, StopsAtTheEndOfTimeInsteadOfWrappingAround) {
  auto steady = std::chrono::steady_clock::time_point{};
  // Only 5 ms of room are left, so the 1000 ms step must end at the maximum.
  FixedStartClock clock(std::numeric_limits<uint64_t>::max() - 5, [&] { return steady; });
  steady += 1s;
  EXPECT_EQ(clock.now_ms(), std::numeric_limits<uint64_t>::max());
}

TEST(FixedStartClock, FollowsTheRealSteadyClock) {
  FixedStartClock clock(0);
  const uint64_t first = clock.now_ms();
  // Taken after the first reading, so the 5 ms wait lies wholly between the two.
  const auto after_first = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - after_first < 5ms) {
  }
  EXPECT_GE(clock.now_ms(), first + 5);
}

}  // namespace
}  // namespace vyn::host
