/*
 * Runs real BackgroundLoop threads at a 1 ms interval and watches them through a tick counter. A
 * test waits up to 10 s for a tick that must come and a much shorter time for one that must not.
 * What a tick captures is declared before its loop, so the loop's destructor joins the thread
 * while those objects still exist.
 */
#include "app/background_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vyn {
namespace {

using namespace std::chrono_literals;
using Pace = BackgroundLoop::Pace;

// Counts ticks from the loop's thread; the test waits for a count.
class Ticks {
 public:
  void add() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // Whether `count` ticks were seen within `limit`.
  bool reach(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so ticks that ran before this call count as well.
    return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(BackgroundLoopTest, ARestingLoopTicksAgainOnlyWhenWoken) {
  Ticks ticks;
  BackgroundLoop loop(1ms, [&] {
    ticks.add();
    return Pace::Rest;
  });
  ASSERT_TRUE(ticks.reach(1, 10s));
  // At its steady pace of 1 ms it would have ticked about a hundred times.
  EXPECT_FALSE(ticks.reach(2, 100ms));
  loop.wake();
  EXPECT_TRUE(ticks.reach(2, 10s));
  EXPECT_FALSE(ticks.reach(3, 100ms));
  loop.stop();  // returns although the loop rests
}

TEST(BackgroundLoopTest, ALoopRestingUntilATimeTicksThenAndNotBefore) {
  Ticks ticks;
  std::mutex mutex;
  std::chrono::system_clock::time_point asked_for;
  std::chrono::system_clock::time_point second_tick;
  BackgroundLoop loop(1ms, [&]() -> BackgroundLoop::Next {
    std::lock_guard lock(mutex);
    // The count is still 1 here during the second tick, because add() comes after; the time is
    // therefore stored before the test can see that tick.
    if (ticks.count() == 1) second_tick = std::chrono::system_clock::now();
    ticks.add();
    if (ticks.count() > 1) return Pace::Rest;
    asked_for = std::chrono::system_clock::now() + 200ms;
    return {Pace::Rest, asked_for};
  });
  ASSERT_TRUE(ticks.reach(2, 10s));
  EXPECT_FALSE(ticks.reach(3, 100ms));
  // The second tick raises the count while holding this mutex, so locking it waits until that tick
  // has ended.
  std::lock_guard lock(mutex);
  EXPECT_GE(second_tick, asked_for);
}

TEST(BackgroundLoopTest, ASteadyLoopTicksByItselfUntilStopped) {
  Ticks ticks;
  BackgroundLoop loop(1ms, [&] {
    ticks.add();
    return Pace::Steady;
  });
  EXPECT_TRUE(ticks.reach(5, 10s));
  loop.stop();
  // Read after stop() has joined the thread, so no tick can still add to it.
  const int stopped_at = ticks.count();
  EXPECT_FALSE(ticks.reach(stopped_at + 1, 50ms));
  loop.wake();  // harmless once stopped
  EXPECT_EQ(ticks.count(), stopped_at);
}

TEST(BackgroundLoopTest, AWakeDuringATickIsNotLost) {
  Ticks ticks;
  std::mutex mutex;
  std::condition_variable step;
  bool in_first_tick = false;
  bool release = false;
  BackgroundLoop loop(1ms, [&] {
    // Holds the first tick open until the test has called wake(); the second finds a count of 1
    // and passes straight through.
    if (ticks.count() == 0) {
      std::unique_lock lock(mutex);
      in_first_tick = true;
      step.notify_all();
      step.wait(lock, [&] { return release; });
    }
    ticks.add();
    return Pace::Rest;
  });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(step.wait_for(lock, 10s, [&] { return in_first_tick; }));
  }
  // A session started while the loop was deciding to rest.
  loop.wake();
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  step.notify_all();
  // The ticks answer Rest with no time, so only the remembered wake can bring the second one.
  EXPECT_TRUE(ticks.reach(2, 10s));
}

}  // namespace
}  // namespace vyn
