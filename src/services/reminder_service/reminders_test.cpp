// Reminders end to end on the headless platform and the fake clock: the tick
// that finds them due, the notices, their answers and the memory across
// restarts.
#include <gtest/gtest.h>

#include <sstream>

#include "app/day_plan_tick.h"
#include "services/reminder_service/reminder_service.h"
#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::HeadlessApp;

// 2027-01-05 00:00 in a zone two hours ahead of UTC.
constexpr uint64_t kDayStart = 1'799'100'000'000;
constexpr uint64_t kMinute = 60'000;
constexpr uint64_t kDay = 24 * 60 * kMinute;

// at(14, 30) is 870 minutes after kDayStart. Whole days are added with kDay, which is exact here
// because the test zone has no clock changes.
constexpr uint64_t at(int hours, int minutes) {
  return kDayStart + static_cast<uint64_t>(hours * 60 + minutes) * kMinute;
}

class RemindersTest : public ::testing::Test {
 protected:
  RemindersTest() : app(false) {
    // Set before the start, so the app sees nine in the morning of the planned day from its first
    // moment.
    app.clock.set(at(9, 0));
    EXPECT_TRUE(app.start()) << app.errors.str();
    app.app->context().warnings = &warnings;
  }

  // Without a date the field is left out altogether, which makes the task an everyday one. The
  // default duration of 2700 s is the "45 min" seen in the notices.
  std::string add(const std::string& title, const std::string& time,
                  std::optional<std::string> date = "2027-01-05", uint64_t duration = 2700) {
    Json input = {{"title", title}, {"scheduledTime", time}, {"duration", duration}};
    if (date) input["scheduledDate"] = *date;
    return app.ok("create_task", {{"input", input}})["id"].get<std::string>();
  }
  DayPlanPace tick() { return day_plan_tick(app.app->context()); }
  // The fake clock moves only when set, so jumping from one moment to the next is how these tests
  // play a sleeping computer.
  DayPlanPace tick_at(uint64_t now) {
    app.clock.set(now);
    return tick();
  }
  std::vector<std::string> titles() {
    std::vector<std::string> shown;
    for (const auto& notification : app.os->notifications()) shown.push_back(notification.title);
    return shown;
  }
  void restart() {
    app.restart();
    // The warnings stream is handed over again, as the constructor did after the first start.
    app.app->context().warnings = &warnings;
  }

  // Declared before the app, so the zone is in force before the app is built and is given up only
  // after the app is gone.
  testing::ScopedTimeZone zone{"XYZ-2"};
  HeadlessApp app;
  std::ostringstream warnings;
};

TEST_F(RemindersTest, ATaskIsRemindedOfAtItsTimeOnceWithItsLengthAndTwoButtons) {
  add("Write report", "14:30");
  EXPECT_EQ(tick_at(at(14, 0)).next_due, at(14, 30));
  EXPECT_TRUE(app.os->notifications().empty());
  // One millisecond early is still too early: a reminder falls due when its moment is reached, not
  // within the minute before.
  EXPECT_EQ(tick_at(at(14, 29) + 59'999).next_due, at(14, 30));
  EXPECT_TRUE(app.os->notifications().empty());

  const DayPlanPace pace = tick_at(at(14, 30));
  EXPECT_FALSE(pace.counting);
  const auto shown = app.os->notifications();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Starting now: Write report");
  EXPECT_EQ(shown[0].body, "14:30 · 45 min");
  ASSERT_EQ(shown[0].actions.size(), 2u);
  EXPECT_EQ(shown[0].actions[0].label, "Start focus");
  EXPECT_EQ(shown[0].actions[1].label, "Snooze 10 min");
  // Tomorrow's plan holds nothing: the loop may rest until woken.
  EXPECT_EQ(pace.next_due, std::nullopt);

  // A minute later the task is in the handled set, so the count stays at one.
  tick_at(at(14, 31));
  EXPECT_EQ(app.os->notifications().size(), 1u);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(RemindersTest, TheLeadTimeAndTheOffSwitchComeFromTheSettings) {
  add("Write report", "14:30");
  app.ok("update_settings", {{"input", {{"reminderLeadMinutes", 5}}}});
  // 14:30 less the lead of 5 minutes.
  EXPECT_EQ(tick_at(at(14, 0)).next_due, at(14, 25));
  tick_at(at(14, 25));
  EXPECT_EQ(titles(), std::vector<std::string>{"Starting in 5 minutes: Write report"});

  // Off: nothing falls due, not even once it is turned on again.
  add("Call Anna", "15:00");
  app.ok("update_settings", {{"input", {{"reminders", false}, {"reminderLeadMinutes", 0}}}});
  // With reminders off the check returns before it looks for a next time, so none is reported
  // although a task is planned for 15:00.
  EXPECT_EQ(tick_at(at(14, 50)).next_due, std::nullopt);
  tick_at(at(15, 0));
  app.ok("update_settings", {{"input", {{"reminders", true}}}});
  // The tick at 15:00 moved the sweep forward while reminders were off. The second task's due time
  // is not after that, so it stays silent; the first was handled at 14:25.
  EXPECT_EQ(tick_at(at(15, 1)).next_due, std::nullopt);
  EXPECT_EQ(app.os->notifications().size(), 1u);
}

TEST_F(RemindersTest, NoReminderForACompletedTaskOrTheTaskInFocus) {
  const std::string done = add("Done already", "10:00");
  const std::string focused = add("In focus", "10:00");
  add("Reminded", "10:00");
  app.ok("complete_task", {{"id", done}});
  // Two hours from nine o'clock, so the session is still running at ten.
  app.ok("start_timer", {{"input", {{"taskId", focused}, {"duration", 7200}}}});
  tick_at(at(10, 0));
  EXPECT_EQ(titles(), std::vector<std::string>{"Starting now: Reminded"});

  // Passed over means handled: stopping the session later brings no reminder.
  app.ok("stop_timer");
  app.ok("restore_task", {{"id", done}});
  // Both tasks could be reminded of again by their state; only the handled mark set at 10:00 holds
  // them back.
  tick_at(at(10, 5));
  EXPECT_EQ(app.os->notifications().size(), 1u);
}

TEST_F(RemindersTest, TimesMissedWhileAsleepComeAsOneSummary) {
  add("Standup", "10:00");
  add("Review", "10:15");
  add("Lunch booking", "11:50");
  // Sets the sweep to 9:50, so all three times fall between this check and the next.
  EXPECT_EQ(tick_at(at(9, 50)).next_due, at(10, 0));
  // The computer slept from before ten until 11:55.
  tick_at(at(11, 55));
  // The first two are 115 and 100 minutes late, past the limit of 30, and share the summary; the
  // third is 5 minutes late and gets its own notice. The summary is shown first.
  const auto shown = app.os->notifications();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "2 tasks were planned while you were away");
  EXPECT_EQ(shown[0].body, "10:00 Standup\n10:15 Review");
  EXPECT_TRUE(shown[0].actions.empty());
  // Five minutes late is still worth saying on its own.
  EXPECT_EQ(shown[1].title, "Starting now: Lunch booking");

  // A click on the summary brings the main window.
  ASSERT_TRUE(app.ok("hide_main_window").is_null());
  ASSERT_TRUE(app.os->answer_notification(0, kNoticeClicked));
  tick();
  EXPECT_TRUE(app.os->window("main")->visible);
}

TEST_F(RemindersTest, AtStartUpWhatPassedTodayIsSummedUpOrShownWhenRecent) {
  add("Early", "07:00");
  add("Just now", "09:20");
  add("Tomorrow", "07:00", "2027-01-06");
  tick_at(at(6, 0));  // nothing due yet, nothing remembered
  restart();
  // The sweep is not kept across a restart, so this first check covers the whole day: 07:00 is 160
  // minutes late and is summed up, 09:20 is 20 minutes late and is shown.
  app.clock.set(at(9, 40));
  // Another earlier day's task is not today's business.
  const DayPlanPace pace = tick();
  EXPECT_EQ(titles(), (std::vector<std::string>{"1 task was planned while you were away",
                                                "Starting now: Just now"}));
  // Tomorrow's task is the next one due, found because a check looks at two days.
  EXPECT_EQ(pace.next_due, at(7, 0) + kDay);
}

TEST_F(RemindersTest, ATimeAlreadyPassedWhenTheTaskIsPlannedIsNotRemindedOf) {
  // Without this check there would be no sweep yet, and 09:00 would count as missed.
  tick_at(at(10, 0));
  add("Should have", "09:00");
  const std::string moved = add("Moved", "15:00");
  tick_at(at(10, 1));
  // The new time lies just before the last check at 10:01, so it counts as already passed.
  app.ok("update_task", {{"input", {{"id", moved}, {"scheduledTime", "10:00"}}}});
  tick_at(at(10, 2));
  EXPECT_TRUE(app.os->notifications().empty());
}

TEST_F(RemindersTest, EachTaskIsRemindedOfOncePerDayAcrossRestarts) {
  add("Daily", "14:30", std::nullopt);
  tick_at(at(14, 30));
  ASSERT_EQ(app.os->notifications().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(app.data_folder() / ReminderService::kFileName));

  restart();
  app.clock.set(at(14, 31));
  // 14:30 is looked at again after the restart, and only the saved file tells that it was handled.
  // The next time is therefore tomorrow's.
  EXPECT_EQ(tick().next_due, at(14, 30) + kDay);
  EXPECT_TRUE(app.os->notifications().empty());

  // A task without a day is reminded of again the next day.
  tick_at(at(14, 30) + kDay);
  EXPECT_EQ(titles(), std::vector<std::string>{"Starting now: Daily"});
}

TEST_F(RemindersTest, SnoozeBringsTheReminderBackTenMinutesLaterAlsoAfterARestart) {
  add("Write report", "14:30");
  tick_at(at(14, 30));
  ASSERT_TRUE(app.os->answer_notification(0, kSnoozeAction));
  ASSERT_FALSE(app.os->answer_notification(0, kSnoozeAction));  // answered once
  // The ten minutes run from the tick that takes up the answer, at 14:31, not from the answer
  // given at 14:30; hence 14:41.
  EXPECT_EQ(tick_at(at(14, 31)).next_due, at(14, 41));
  restart();
  // The first check after the restart reads the snooze back from the file, still one minute early.
  EXPECT_EQ(tick_at(at(14, 40)).next_due, at(14, 41));
  EXPECT_TRUE(app.os->notifications().empty());
  tick_at(at(14, 41));
  EXPECT_EQ(titles(), std::vector<std::string>{"Starting now: Write report"});
  // The snooze was removed when it was shown, and the task is planned for this day only, so
  // nothing is left to wait for.
  EXPECT_EQ(tick_at(at(14, 52)).next_due, std::nullopt);
  EXPECT_EQ(app.os->notifications().size(), 1u);
}

TEST_F(RemindersTest, StartFocusStartsTheTasksSessionAsTheFocusCardDoes) {
  const std::string id = add("Write report", "14:30");
  tick_at(at(14, 30));
  app.os->clear_events();
  ASSERT_TRUE(app.os->answer_notification(0, kStartFocusAction));
  EXPECT_TRUE(tick().counting);
  const Json timer = app.ok("get_timer_state");
  EXPECT_EQ(timer["status"], "running");
  EXPECT_EQ(timer["activeTaskId"], id);
  // The session takes its length from the task, 2700 s.
  EXPECT_EQ(timer["duration"], 2700);
  EXPECT_EQ(app.ok("get_task", {{"id", id}})["status"], "in_progress");
  std::vector<std::string> names;
  for (const auto& event : app.os->events()) names.push_back(event.name);
  EXPECT_NE(std::ranges::find(names, "timer:started"), names.end());

  // The task was deleted before its reminder was answered.
  const std::string gone = add("Gone", "15:00");
  tick_at(at(15, 0));
  app.ok("delete_task", {{"id", gone}});
  // Index 1 is the second notice; clearing the events did not clear the notifications.
  ASSERT_TRUE(app.os->answer_notification(1, kStartFocusAction));
  tick();
  EXPECT_EQ(
      warnings.str(),
      "[vyn Reminder Warning] Could not start the focus session: Task not found: " + gone + "\n");
}

TEST_F(RemindersTest, ANotifierThatFailsCostsOneLine) {
  add("Write report", "14:30");
  app.os->fail_notifications("no notification service");
  tick_at(at(14, 30));
  // The reminder was marked handled before the notice went out, so the failure is reported but the
  // check does not bring it up again.
  EXPECT_EQ(warnings.str(),
            "[vyn Notification Error] Failed to show notification: no notification service\n");
}

TEST_F(RemindersTest, WithNothingPlannedTheLoopRestsWithoutATime) {
  EXPECT_EQ(tick().next_due, std::nullopt);
  // An empty text is not an HH:MM time, so the task has no occurrence and gives no next time.
  add("No time", "");
  EXPECT_EQ(tick().next_due, std::nullopt);
}

TEST(ReminderServiceTest, AnUnreadableMemoryIsKeptAsideAndReadAsEmpty) {
  testing::TempDir folder;
  const auto file = folder / ReminderService::kFileName;
  // Valid JSON of the wrong shape: the ids must be texts in a list under each day, and here they
  // are numbers.
  testing::write_file(file, "{\"handled\": [1, 2]}");
  std::ostringstream errors;
  ReminderService service = ReminderService::open(file, errors);
  EXPECT_NE(errors.str().find("cannot be read"), std::string::npos) << errors.str();
  // The first save after opening, and so the one that must put the damaged file aside.
  service.snooze("task", "2027-01-05", 0);
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    // Only the start of the name is compared, as the rest is not fixed by this test.
    kept |= entry.path().filename().string().starts_with("reminders.damaged-");
  }
  EXPECT_TRUE(kept);
  errors.str("");
  (void)ReminderService::open(file, errors);
  // The snooze was written to a new file under the usual name, which now reads without a
  // complaint.
  EXPECT_EQ(errors.str(), "");
}

TEST(ReminderServiceTest, ASnoozeIsReadWithItsTaskItsDayAndANonNegativeWholeTime) {
  // `usable` says whether open should stay silent. The time may be 0 but not negative, and must be
  // written as an integer: 1e3 is a whole number in value, yet it is refused like 1.5.
  const struct {
    const char* snoozed;
    bool usable;
  } cases[] = {
      {R"([{"taskId": "t", "day": "2027-01-05", "until": 1799100600000}])", true},
      {R"([{"taskId": "t", "day": "2027-01-05", "until": 0}])", true},
      {R"([])", true},
      {R"([{"taskId": "t", "day": "2027-01-05", "until": -5}])", false},
      {R"([{"taskId": "t", "day": "2027-01-05", "until": 1.5}])", false},
      {R"([{"taskId": "t", "day": "2027-01-05", "until": 1e3}])", false},
      {R"([{"taskId": "t", "day": "2027-01-05", "until": "1"}])", false},
      {R"([{"taskId": "t", "day": "2027-01-05"}])", false},
      {R"([{"taskId": 7, "day": "2027-01-05", "until": 1}])", false},
      {R"([{"day": "2027-01-05", "until": 1}])", false},
      {R"([7])", false},
  };
  for (const auto& each : cases) {
    testing::TempDir folder;
    const auto file = folder / ReminderService::kFileName;
    // "handled" is left out, so a complaint can only come from the snoozes, and the usable cases
    // also show that a file without that part is accepted.
    testing::write_file(file, std::string(R"({"snoozed": )") + each.snoozed + "}");
    std::ostringstream errors;
    (void)ReminderService::open(file, errors);
    EXPECT_EQ(errors.str().empty(), each.usable) << each.snoozed << ": " << errors.str();
  }
}
}  // namespace
}  // namespace vyn
