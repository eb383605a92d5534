/*
 * Drives the clock with a manual wall clock through one run of steps, each building on the stamp
 * the step before left, then checks separately how change stamps compare. The steps depend on
 * their order, so adding or moving one can change the counts expected after it.
 */
#include "services/sync_service/hybrid_clock.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace vyn {
namespace {

// Each stamp follows every one made or seen before it, whatever the wall
// clock does.
TEST(HybridClockTest, StampsFollowEverythingMadeOrSeen) {
  ManualClock wall(1'000);
  HybridClock clock(wall);
  struct Step {
    const char* what;
    uint64_t wall_time;
    std::optional<Stamp> seen;  // observed before stamping
    Stamp expected;
  };
  // An hour ahead is 1'006 + 3'600'000 = 3'601'006. Its count 4 becomes 5, and that time holds
  // until the wall clock passes it at 3'700'000.
  const Step steps[] = {
      {"the wall clock moves on", 1'000, std::nullopt, {1'000, 0}},
      {"the same millisecond", 1'000, std::nullopt, {1'000, 1}},
      {"later", 1'005, std::nullopt, {1'005, 0}},
      {"the wall clock set back", 900, std::nullopt, {1'005, 1}},
      {"a stamp from a computer an hour ahead", 1'006, Stamp{3'601'006, 4}, {3'601'006, 5}},
      {"our clock still behind it", 1'500, std::nullopt, {3'601'006, 6}},
      {"an older stamp seen changes nothing", 1'600, Stamp{2'000, 9}, {3'601'006, 7}},
      {"our clock catches up", 3'700'000, std::nullopt, {3'700'000, 0}},
  };
  Stamp previous;
  for (const Step& step : steps) {
    wall.set(step.wall_time);
    if (step.seen) clock.observe(*step.seen);
    const Stamp stamp = clock.next();
    EXPECT_EQ(stamp, step.expected) << step.what;
    EXPECT_GT(stamp, previous) << step.what;
    if (step.seen) {
      EXPECT_GT(stamp, *step.seen) << step.what;
    }
    previous = stamp;
  }
}

TEST(HybridClockTest, ChangeStampsOrderByStampThenDevice) {
  // The earliest stamp gets the id that sorts last, so the first check would fail if devices were
  // compared before stamps.
  const ChangeStamp early{{10, 0}, "zzzzzzzzzzzzz"};
  const ChangeStamp same_time_a{{10, 1}, "aaaaaaaaaaaaa"};
  const ChangeStamp same_time_b{{10, 1}, "bbbbbbbbbbbbb"};
  EXPECT_LT(early, same_time_a);
  EXPECT_LT(same_time_a, same_time_b);
  EXPECT_TRUE(ChangeStamp{}.empty());
  EXPECT_LT(ChangeStamp{}, early);
}

}  // namespace
}  // namespace vyn
