// Task and timer commands from several threads while the sync loop takes in
// another computer's log, delivered piece by piece as it grows: nothing
// deadlocks, and once everything has arrived the list is the merge of both
// computers' files, in memory, in the last announcement and in the store.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "services/sync_service/sync_test_support.h"
#include "services/task_service/task_test_support.h"
#include "support/watchdog.h"

namespace vyn::testing {
namespace {

// Three workers of 120 rounds give 360 commands, each after its own get_tasks, racing the sync
// loop and the delivery.
constexpr int kWorkers = 3;
constexpr int kCommandsPerWorker = 120;

// Each round reads the list and then acts on an id from it. Another worker may have deleted that
// task in between, so the results of the commands are not checked; the final comparison is what
// counts.
void run_commands(Computer& laptop, unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  for (int i = 0; i < kCommandsPerWorker; ++i) {
    const Json list = laptop.app.invoke("get_tasks").value.tree();
    // With an empty list pick(0) would divide by zero, so a fixed id stands in.
    const Json id = list.empty() ? Json("missing") : list[pick(list.size())]["id"];
    switch (pick(6)) {
      case 0:
        laptop.app.invoke("create_task", {{"input", {{"title", "laptop " + std::to_string(i)}}}});
        break;
      case 1:
        // pick(9) gives 0 to 8, so the duration runs from 60 to 540.
        laptop.app.invoke("update_task",
                          {{"input", {{"id", id}, {"duration", 60 * (1 + pick(9))}}}});
        break;
      case 2:
        laptop.app.invoke("delete_task", {{"id", id}});
        break;
      case 3:
        laptop.app.invoke("start_timer", {{"input", {{"taskId", id}, {"duration", 120}}}});
        break;
      case 4:
        laptop.app.invoke("stop_timer");
        break;
      default:
        laptop.app.invoke("complete_task", {{"id", id}});
        break;
    }
  }
}

TEST(SyncConcurrencyTest, CommandsWhileTheLoopMergesLeaveOneConsistentList) {
  Computer laptop;
  Computer desktop(laptop.app.clock.now_ms() + 1'000);
  // The desktop's log: some hundred tasks, each changed a few times.
  for (int k = 0; k < 150; ++k) {
    const std::string id = desktop.create("desktop " + std::to_string(k));
    desktop.update(id, {{"title", "desktop task " + std::to_string(k)}});
    // Every third task, k = 0, 3, ... 147, is completed as well: 50 of the 150.
    if (k % 3 == 0) desktop.app.ok("complete_task", {{"id", id}});
  }
  // Read once, so each piece delivered later is a prefix of this same text.
  const std::string log = read_file(desktop.log_path());
  const auto desktop_there = laptop.sync_folder() / desktop.id();
  // All but the log is delivered beforehand; the log alone arrives during the race.
  for (const auto& entry : std::filesystem::directory_iterator(desktop.own_folder())) {
    if (entry.path().filename() != "changes.jsonl") {
      write_as_synchroniser(desktop_there / entry.path().filename(), read_file(entry.path()));
    }
  }

  {
    // A deadlock would leave the joins in this block waiting for ever, so the watchdog spans them.
    Watchdog watchdog("commands while syncing", std::chrono::seconds(120));
    std::atomic<bool> working{true};
    std::thread loop([&] {
      while (working.load()) {
        laptop.run_loop();
        laptop.app.clock.advance(100);
      }
    });
    std::thread synchroniser([&] {
      // The log in growing pieces, cut anywhere.
      std::mt19937 random(99);
      for (size_t cut = 0; cut < log.size();) {
        // Grows by 1 to 4,000 bytes, so the loop ends, and std::min makes the last piece the whole
        // log.
        cut = std::min(log.size(), cut + 1 + random() % 4'000);
        write_as_synchroniser(desktop_there / "changes.jsonl", log.substr(0, cut));
        laptop.app.os->change_files({desktop_there, desktop_there / "changes.jsonl"});
        std::this_thread::yield();
      }
    });
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
      // The worker number is copied, since the loop variable changes while the thread runs.
      workers.emplace_back([&laptop, worker] { run_commands(laptop, 7 + worker); });
    }
    for (auto& thread : workers) thread.join();
    synchroniser.join();
    // Cleared after the other joins, so the loop runs beside the commands and deliveries to their
    // end.
    working.store(false);
    loop.join();
  }
  // The loop may have stopped before it took in the last piece, so one more round runs on this
  // thread.
  laptop.app.os->change_files({desktop_there / "changes.jsonl"});
  laptop.run_loop();

  const Json tasks = laptop.tasks();
  const DayPlanMerge reference = reference_merge({laptop.own_folder(), desktop_there});
  EXPECT_EQ(tasks, to_json(reference.tasks()));
  const auto announced = payloads_of(*laptop.app.os, "tasks:changed");
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back(), tasks);
  EXPECT_EQ(stored(laptop.app)["tasks"], tasks);
  laptop.app.restart();
  EXPECT_EQ(laptop.tasks(), tasks);
}

}  // namespace
}  // namespace vyn::testing
