/*
 * Checks what a tick sends, shows and saves by calling timer_tick directly and moving the app's
 * clock by hand, so each tick falls at a chosen millisecond. Most cases start a session through
 * the commands, advance the clock, tick, and then compare the recorded events, notifications and
 * store file. Events pile up until they are cleared, so a case clears those of its setup before
 * the part it examines.
 */
#include "services/timer_service/tick_loop.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "services/task_service/task_test_support.h"

namespace vyn::testing {
namespace {

using Strings = std::vector<std::string>;

// The app clock's first reading, in milliseconds; expected times are written as offsets from it.
constexpr uint64_t kStart = 1'765'000'000'000;

// Collects what is written to std::cerr while alive.
class CapturedStandardError {
 public:
  CapturedStandardError() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
  // The old buffer goes back before captured_ is destroyed; otherwise std::cerr would be left
  // pointing at a dead buffer.
  ~CapturedStandardError() { std::cerr.rdbuf(previous_); }
  std::string text() const { return captured_.str(); }

 private:
  // Declared before previous_, whose initialiser already uses this stream's buffer.
  std::ostringstream captured_;
  std::streambuf* previous_;
};

class TickLoopTest : public ::testing::Test {
 protected:
  void tick() { timer_tick(app.app->context()); }

  // A task with a session of `seconds` running on it; events forgotten.
  Json start_session(const std::string& title, uint64_t seconds) {
    const Json task = add_task(app, title);
    app.ok("start_timer", {{"input", {{"taskId", task["id"]}, {"duration", seconds}}}});
    app.os->clear_events();
    return task;
  }

  HeadlessApp app;
};

TEST_F(TickLoopTest, QuietTimersSendNothing) {
  tick();
  const Json task = start_session("quiet", 60);
  app.ok("pause_timer");
  app.os->clear_events();
  tick();
  app.ok("complete_timer");
  app.os->clear_events();
  tick();
  app.ok("stop_timer");
  app.os->clear_events();
  tick();
  EXPECT_TRUE(app.os->events().empty());
}

TEST_F(TickLoopTest, RunningSessionCountsDownAndEndsAtTheFirstTickAtItsEnd) {
  const Json task = start_session("Deep work", 2);
  const std::string before_end = stored(app).dump();
  std::vector<uint64_t> remaining;
  for (int i = 0; i < 4; ++i) {
    tick();
    remaining.push_back(payloads_of(*app.os, "timer:tick").back()["remainingSecs"]);
    app.clock.advance(500);
  }
  // Part seconds round up: with 2000, 1500, 1000 and 500 ms left the ticks report 2, 2, 1 and 1.
  // The loop's last advance then puts the clock exactly on the end time.
  EXPECT_EQ(remaining, (std::vector<uint64_t>{2, 2, 1, 1}));
  EXPECT_EQ(stored(app).dump(), before_end) << "counting writes nothing";
  app.os->clear_events();

  // The notice must come between "tasks:changed" and "timer:completed".
  std::vector<size_t> notices_seen;
  app.os->add_event_listener([&](const std::string&, const CompactJson&) {
    notices_seen.push_back(app.os->notifications().size());
  });
  ASSERT_EQ(app.clock.now_ms(), kStart + 2000);
  tick();
  EXPECT_EQ(event_names(*app.os), (Strings{"timer:tick", "task:completed", "tasks:changed",
                                           "timer:completed", "timer:state_changed"}));
  // One entry for each event, in order: no notice had been shown at the first three, and one had
  // by the two timer events.
  EXPECT_EQ(notices_seen, (std::vector<size_t>{0, 0, 0, 1, 1}));
  ASSERT_EQ(app.os->notifications().size(), 1u);
  EXPECT_EQ(app.os->notifications()[0].title, "Focus Session Completed 🎯");
  EXPECT_EQ(app.os->notifications()[0].body, "Great job! You completed: \"Deep work\"");

  // The tick that ends the session already carries the completed state, the same one the two later
  // timer events carry.
  const Json completed = payloads_of(*app.os, "timer:tick")[0];
  EXPECT_EQ(completed["status"], "completed");
  EXPECT_EQ(completed["remainingSecs"], 0);
  EXPECT_EQ(completed["endTime"], nullptr);
  EXPECT_EQ(completed["completedAt"], kStart + 2000);
  EXPECT_EQ(payloads_of(*app.os, "timer:completed")[0], completed);
  EXPECT_EQ(payloads_of(*app.os, "timer:state_changed")[0], completed);
  EXPECT_EQ(payloads_of(*app.os, "task:completed")[0]["completedAt"], kStart + 2000);

  const Json file = stored(app);
  EXPECT_EQ(file["timerState"], completed);
  EXPECT_EQ(file["tasks"][0]["status"], "completed");

  app.os->clear_events();
  app.clock.advance(500);
  tick();
  EXPECT_TRUE(app.os->events().empty()) << "the session ends once";
  EXPECT_EQ(app.os->notifications().size(), 1u);
}

TEST_F(TickLoopTest, ALateTickStillEndsTheSessionAtTheTickTime) {
  start_session("late", 1);
  app.clock.advance(1730);
  tick();
  // The session was due to end at kStart + 1000, but the completion time is that of the tick that
  // noticed it.
  EXPECT_EQ(payloads_of(*app.os, "timer:completed")[0]["completedAt"], kStart + 1730);
}

TEST_F(TickLoopTest, PausedSessionDoesNotTickAndResumesFromItsFrozenSeconds) {
  start_session("pausing", 10);
  app.clock.advance(3000);
  app.ok("pause_timer");
  app.clock.advance(60'000);
  app.os->clear_events();
  tick();
  EXPECT_TRUE(app.os->events().empty());

  app.ok("resume_timer");
  app.os->clear_events();
  tick();
  app.clock.advance(6'500);
  tick();
  const auto ticks = payloads_of(*app.os, "timer:tick");
  ASSERT_EQ(ticks.size(), 2u);
  // Three of the ten seconds ran before the pause, so 7 are left and the minute spent paused costs
  // nothing. After another 6500 ms, 500 ms remain, which rounds up to 1.
  EXPECT_EQ(ticks[0]["remainingSecs"], 7);
  EXPECT_EQ(ticks[1]["remainingSecs"], 1);
  app.clock.advance(500);
  tick();
  EXPECT_EQ(payloads_of(*app.os, "timer:completed").size(), 1u);
}

TEST_F(TickLoopTest, ASessionWithoutItsTaskEndsWithTheNoticeAndTimerEventsOnly) {
  HeadlessApp orphan(false);
  // Written before start() so that the app loads a session already running. It ends at kStart +
  // 1000 and names a task the list does not hold, so completing the task fails, while the saved
  // title still allows the notice.
  write_file(orphan.data_folder() / "vyn_store.json", R"({"tasks": [], "timerState": {
      "status": "running", "activeTaskId": "gone", "taskTitle": "Gone", "duration": 60,
      "remainingSecs": 1, "startTime": 1764999940000, "endTime": 1765000001000}})");
  ASSERT_TRUE(orphan.start());
  orphan.clock.advance(1000);
  timer_tick(orphan.app->context());
  EXPECT_EQ(event_names(*orphan.os),
            (Strings{"timer:tick", "timer:completed", "timer:state_changed"}));
  EXPECT_EQ(orphan.os->notifications().size(), 1u);
}

TEST_F(TickLoopTest, AFailingNotifierIsReportedAndTheEventsStillFollow) {
  start_session("noisy", 1);
  app.os->fail_notifications("service unavailable");
  app.clock.advance(1000);
  // Created just before the tick, so the comparison below covers only what is written from here
  // on.
  CapturedStandardError errors;
  tick();
  EXPECT_EQ(errors.text(),
            "[vyn Notification Error] Failed to show notification: service unavailable\n");
  EXPECT_EQ(event_names(*app.os), (Strings{"timer:tick", "task:completed", "tasks:changed",
                                           "timer:completed", "timer:state_changed"}));
}

TEST_F(TickLoopTest, AnUnusableTaskLockLeavesTheTaskButTheRestFollows) {
  const Json task = start_session("locked", 1);
  app.app->state().tasks.poison();
  app.clock.advance(1000);
  tick();
  EXPECT_EQ(event_names(*app.os),
            (Strings{"timer:tick", "timer:completed", "timer:state_changed"}));
  EXPECT_EQ(app.os->notifications().size(), 1u);
  // Starting the session had marked the task in progress, and the end could not change that
  // without the lock.
  EXPECT_EQ(stored(app)["tasks"][0]["status"], "in_progress");
}

TEST_F(TickLoopTest, AnUnusableTimerLockSkipsTheTick) {
  start_session("skipped", 1);
  app.app->state().timer.poison();
  // Well past the session's end, so a tick that got the lock would have ended it.
  app.clock.advance(5000);
  tick();
  EXPECT_TRUE(app.os->events().empty());
  EXPECT_TRUE(app.os->notifications().empty());
}

TEST_F(TickLoopTest, AFailedSaveAtTheEndIsLeftForTheNextTimerSave) {
  start_session("unsaved", 1);
  const Json running = stored(app)["timerState"];
  app.clock.advance(1000);
  {
    // Saves fail inside this block, yet the session still ends in memory and is announced. Only
    // the temporary file's place is blocked, so the store file stays readable with its old
    // content.
    BlockedSaves blocked(app);
    tick();
    EXPECT_EQ(payloads_of(*app.os, "timer:completed").size(), 1u);
    EXPECT_EQ(stored(app)["timerState"], running);
    EXPECT_EQ(app.ok("get_timer_state")["status"], "completed");
  }
  // A task save leaves the timer's keys alone; the next timer save writes the
  // state memory holds.
  add_task(app, "other");
  EXPECT_EQ(stored(app)["timerState"], running);
  // The session is already completed in memory; the command is used here for the timer save it
  // brings.
  const Json completed = app.ok("complete_timer");
  EXPECT_EQ(stored(app)["timerState"], completed);
}

}  // namespace
}  // namespace vyn::testing
