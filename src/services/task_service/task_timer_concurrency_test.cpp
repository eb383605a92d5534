// Task and timer commands from several threads while the tick loop runs:
// nothing deadlocks (the task service lock is only ever taken before the
// timer's), and afterwards memory, the last announcement and the store file
// all tell the same story.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "services/task_service/task_test_support.h"
#include "services/timer_service/tick_loop.h"
#include "support/watchdog.h"

namespace vyn::testing {
namespace {

constexpr int kWorkers = 4;
constexpr int kCommandsPerWorker = 150;
constexpr auto kDeadlockTimeout = std::chrono::seconds(120);

// One worker's random mix of task and timer commands over the shared list.
void run_commands(HeadlessApp& app, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int count) { return static_cast<int>(random() % count); };
  auto any_task_id = [&]() -> Json {
    const DispatchOutcome tasks = app.invoke("get_tasks");
    const Json list = tasks.value.tree();
    if (list.empty()) return "missing";
    return list[pick(static_cast<int>(list.size()))]["id"];
  };
  for (int i = 0; i < kCommandsPerWorker; ++i) {
    switch (pick(12)) {
      case 0:
      case 1:
        app.invoke("create_task",
                   {{"input",
                     {{"title", "task " + std::to_string(seed) + "-" + std::to_string(i)},
                      {"duration", static_cast<uint64_t>(1 + pick(3))}}}});
        break;
      case 2:
        app.invoke("update_task",
                   {{"input", {{"id", any_task_id()}, {"title", "renamed " + std::to_string(i)}}}});
        break;
      case 3:
        app.invoke("complete_task", {{"id", any_task_id()}});
        break;
      case 4:
        app.invoke("restore_task", {{"id", any_task_id()}});
        break;
      case 5:
        app.invoke("delete_task", {{"id", any_task_id()}});
        break;
      case 6:
        app.invoke("start_timer", {{"input", {{"taskId", any_task_id()}}}});
        break;
      case 7:
        app.invoke("pause_timer");
        break;
      case 8:
        app.invoke("resume_timer");
        break;
      case 9:
        app.invoke(pick(2) == 0 ? "stop_timer" : "complete_timer");
        break;
      case 10:
        app.invoke("get_active_task");
        break;
      default:
        app.invoke("get_timer_state");
        break;
    }
  }
}

TEST(TaskTimerConcurrencyTest, CommandsAndTicksFromManyThreadsLeaveOneConsistentState) {
  HeadlessApp app;
  for (int i = 0; i < 5; ++i) add_task(app, "seed " + std::to_string(i), 2);

  {
    Watchdog watchdog("task/timer commands", kDeadlockTimeout);
    std::atomic<bool> working{true};
    // The tick loop, with time running fast enough that sessions end.
    std::thread ticker([&] {
      while (working.load()) {
        timer_tick(app.app->context());
        app.clock.advance(250);
      }
    });
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
      workers.emplace_back([&app, worker] { run_commands(app, 1000 + worker); });
    }
    for (auto& thread : workers) thread.join();
    working.store(false);
    ticker.join();
  }
  // A session whose end passed after the last tick is ended (and saved) now.
  timer_tick(app.app->context());

  EXPECT_FALSE(app.app->state().tasks.is_poisoned());
  EXPECT_FALSE(app.app->state().timer.is_poisoned());

  // Every list change is announced under the task service lock, so the last
  // announcement is the list as it ended.
  const Json tasks = app.ok("get_tasks");
  const auto announced = payloads_of(*app.os, "tasks:changed");
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back(), tasks);

  // No save failed, so the file holds exactly what memory holds.
  const Json file = stored(app);
  EXPECT_EQ(file["tasks"], tasks);
  Json timer = app.ok("get_timer_state");
  Json file_timer = file["timerState"];
  if (timer["status"] == "running") {
    // Seconds are worked out at each read; the rest was saved as it is.
    timer.erase("remainingSecs");
    file_timer.erase("remainingSecs");
  }
  EXPECT_EQ(file_timer, timer);
  EXPECT_EQ(file["activeTaskId"], timer["activeTaskId"]);

  app.restart();
  EXPECT_EQ(app.ok("get_tasks"), tasks);
}

}  // namespace
}  // namespace vyn::testing
