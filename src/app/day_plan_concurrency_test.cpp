// The timer loop's tick (reminders, the tray's countdown, the session-end
// command, answers to notices) while commands change tasks, the timer and
// the settings from several threads, and notices and the tray's items are
// answered meanwhile: nothing deadlocks, no lock is left unusable, and the
// reminders' memory is a file the next start reads.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <sstream>
#include <thread>

#include "app/day_plan_tick.h"
#include "support/test_support.h"
#include "support/watchdog.h"

namespace vyn::testing {
namespace {

constexpr int kWorkers = 3;
// With three workers this makes 450 steps; a step that needs a task id makes two calls, as it
// lists the tasks first.
constexpr int kCommandsPerWorker = 150;

// Writes minutes since midnight, which must not be negative, as HH:MM: 605 gives 10 hours and a
// rest of 5, so "10:05". The hour wraps at a full day, so 1440 gives "00:00".
std::string time_text(int minutes) {
  const int hours = minutes / 60 % 24;
  const int rest = minutes % 60;
  return std::string{static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
                     static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10)};
}

// The seed fixes the numbers a worker draws but not what they lead to, since the tasks and notices
// it finds depend on the other threads. Command results go unchecked because a command may fail
// when another thread got there first.
void run_commands(HeadlessApp& app, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int count) { return static_cast<int>(random() % count); };
  auto any_task_id = [&]() -> Json {
    const Json list = app.invoke("get_tasks").value.tree();
    // Also keeps pick() from being called with 0, which would be a remainder by zero. The list can
    // go stale at once: another worker may delete the chosen task before its id is used.
    if (list.empty()) return "missing";
    return list[pick(static_cast<int>(list.size()))]["id"];
  };
  for (int i = 0; i < kCommandsPerWorker; ++i) {
    // Creating has two of the ten draws and deleting half of one, so the list tends to grow and
    // later steps find tasks to work on.
    switch (pick(10)) {
      case 0:
      case 1:
        app.invoke("create_task", {{"input",
                                    {{"title", "task " + std::to_string(i)},
                                     {"scheduledTime", time_text(pick(24 * 60))},
                                     {"duration", 1 + pick(120)}}}});
        break;
      case 2:
        app.invoke(
            "update_task",
            {{"input", {{"id", any_task_id()}, {"scheduledTime", time_text(pick(24 * 60))}}}});
        break;
      case 3:
        app.invoke(pick(2) == 0 ? "complete_task" : "delete_task", {{"id", any_task_id()}});
        break;
      case 4:
        app.invoke("start_timer", {{"input", {{"taskId", any_task_id()}}}});
        break;
      case 5:
        app.invoke(pick(2) == 0 ? "pause_timer" : "stop_timer");
        break;
      case 6:
        app.invoke("update_settings",
                   {{"input",
                     {{"reminders", pick(4) != 0},
                      {"reminderLeadMinutes", 5 * pick(4)},
                      {"sessionEndCommand", pick(2) == 0 ? "" : "hook --end"}}}});
        break;
      case 7: {
        const auto shown = app.os->notifications();
        if (!shown.empty()) {
          const char* keys[] = {"start_focus", "snooze", "default"};
          (void)app.os->answer_notification(
              static_cast<size_t>(pick(static_cast<int>(shown.size()))), keys[pick(3)]);
        }
        break;
      }
      case 8: {
        const char* items[] = {"pause_timer", "resume_timer", "stop_timer"};
        (void)app.os->click_tray_menu(items[pick(3)]);
        break;
      }
      default:
        app.invoke("get_timer_state");
        break;
    }
  }
}

TEST(DayPlanConcurrencyTest, TheLoopsTickWhileCommandsAndAnswersComeFromEverywhere) {
  HeadlessApp app;
  std::ostringstream warnings;
  app.app->context().warnings = &warnings;
  {
    // Covers the block up to its closing brace, joins included, since a deadlock would show as a
    // join that does not return.
    Watchdog watchdog("day plan tick and commands", std::chrono::seconds(120));
    std::atomic<bool> working{true};
    std::thread ticker([&] {
      while (working.load()) {
        (void)day_plan_tick(app.app->context());
        // A minute a tick: reminders fall due, sessions end.
        app.clock.advance(60'000);
      }
    });
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
      // The worker number is captured by value because the loop changes it while threads start;
      // the seeds are 2000, 2001 and 2002.
      workers.emplace_back([&app, worker] { run_commands(app, 2000 + worker); });
    }
    // The workers are joined before the flag is cleared, so the ticker keeps running beside them
    // to their last command.
    for (auto& thread : workers) thread.join();
    working.store(false);
    ticker.join();
  }
  (void)day_plan_tick(app.app->context());
  AppState& state = app.app->state();
  EXPECT_FALSE(state.tasks.is_poisoned());
  EXPECT_FALSE(state.timer.is_poisoned());
  EXPECT_FALSE(state.settings.is_poisoned());
  EXPECT_FALSE(state.reminders.is_poisoned());

  // Kept apart from `warnings`, so that only complaints about opening the reminders' file count
  // here.
  std::ostringstream errors;
  (void)ReminderService::open(app.data_folder() / ReminderService::kFileName, errors);
  EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace vyn::testing
