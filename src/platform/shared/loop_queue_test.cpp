#include "platform/shared/loop_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "support/wait_until.h"

namespace vyn::shared {
namespace {

// A loop that the test turns by hand: wakes are counted, run_next() is the
// loop's turn.
class HandTurnedQueue final : public LoopQueue {
 public:
  using LoopQueue::run_next;
  ~HandTurnedQueue() override { close(); }
  int wakes() {
    std::lock_guard lock(queue_mutex());
    return wakes_;
  }
  bool awake() {
    std::lock_guard lock(queue_mutex());
    return awake_;
  }

 private:
  void wake_locked() override {
    if (awake_) return;
    awake_ = true;
    ++wakes_;
  }
  void rest_locked() override { awake_ = false; }
  int wakes_ = 0;
  bool awake_ = false;
};

// Turns the loop until `done` is ready (bounded: 10 s).
template <typename T>
void turn_until(HandTurnedQueue& queue, std::future<T>& done) {
  ASSERT_TRUE(testing::wait_until(
      [&] { return done.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready; },
      std::chrono::seconds(10), [&] { queue.run_next(); }));
}

TEST(LoopQueue, RunsWorkInOrderOneItemPerTurnWithOneWakeWhileBusy) {
  HandTurnedQueue queue;
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.post([&ran, i] { ran.push_back(i); }));
  EXPECT_EQ(queue.wakes(), 1);
  EXPECT_TRUE(queue.run_next());
  EXPECT_EQ(ran, std::vector<int>({0}));
  EXPECT_TRUE(queue.run_next());
  EXPECT_FALSE(queue.run_next());
  EXPECT_EQ(ran, std::vector<int>({0, 1, 2}));
  EXPECT_FALSE(queue.awake());
  // Work arriving at a resting loop wakes it again.
  EXPECT_TRUE(queue.post([] {}));
  EXPECT_EQ(queue.wakes(), 2);
  EXPECT_FALSE(queue.run_next());
}

TEST(LoopQueue, CallFromAnotherThreadIsAnsweredOnTheLoopAndAtOnceOnTheLoopItself) {
  HandTurnedQueue queue;
  std::atomic<bool> on_loop = false;
  auto answer = std::async(std::launch::async, [&] {
    return queue.call<int>([&]() -> Outcome<int> {
      on_loop = queue.is_current();
      return 42;
    });
  });
  turn_until(queue, answer);
  auto outcome = answer.get();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, 42);
  EXPECT_TRUE(on_loop);
  // On the loop thread the work runs at once, without a turn.
  auto direct = queue.call<std::string>([]() -> Outcome<std::string> { return failure("no"); });
  EXPECT_EQ(direct.error(), "no");
  // An asynchronous answer completed later cannot be waited for on the loop.
  std::function<void(Outcome<int>)> later;
  auto pending = queue.call_async<int>([&](auto done) { later = done; });
  EXPECT_FALSE(pending.has_value());
}

TEST(LoopQueue, CloseReleasesWaitingCallersAndRefusesLaterWork) {
  HandTurnedQueue queue;
  std::function<void(Outcome<int>)> never_answered;
  auto waiting = std::async(std::launch::async, [&] {
    return queue.call_async<int>([&](auto done) { never_answered = done; });
  });
  // The request leaves the queue and waits for an answer that never comes.
  ASSERT_TRUE(testing::wait_until([&] { return static_cast<bool>(never_answered); },
                                  std::chrono::seconds(10),
                                  [&] {
                                    queue.run_next();
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                  }));
  queue.close();
  auto outcome = waiting.get();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), kShuttingDown);
  EXPECT_FALSE(queue.post([] {}));
  auto refused = std::async(std::launch::async,
                            [&] { return queue.call<int>([]() -> Outcome<int> { return 1; }); });
  EXPECT_EQ(refused.get().error(), kShuttingDown);
}

}  // namespace
}  // namespace vyn::shared
