/*
 * Checks the formatting on hand-built states, then the countdown as day_plan_tick drives it in a
 * headless app. The loop fixture starts a session through the commands, advances the clock and
 * reads back what the headless tray holds. A command or a menu click reaches the icon only at a
 * tick, so the tests tick before they read it.
 */
#include "tray/tray_countdown.h"

#include <gtest/gtest.h>

#include "app/day_plan_tick.h"
#include "support/test_support.h"
#include "tray/tray_manager.h"

namespace vyn {
namespace {

using testing::HeadlessApp;

TEST(TrayCountdownTest, TheTextIsTheTimeLeftAndTheTask) {
  EXPECT_EQ(tray::countdown_text(18 * 60 + 42), "18:42");
  EXPECT_EQ(tray::countdown_text(5), "0:05");
  // 3900 seconds: one hour, then 3900 / 60 % 60 = 5 minutes, padded to two digits because an hour
  // stands before them.
  EXPECT_EQ(tray::countdown_text(3600 + 5 * 60), "1:05:00");

  TimerState running;
  running.status = TimerStatus::Running;
  running.task_title = "Write report";
  running.remaining_secs = 18 * 60 + 42;
  const TrayStatus status = tray::status_for(running);
  EXPECT_EQ(status.text, "18:42 left · Write report");
  EXPECT_EQ(status.label, "19m");
  EXPECT_EQ(status.session_items,
            (std::vector<TrayMenuItem>{{"pause_timer", "Pause"}, {"stop_timer", "Stop"}}));

  TimerState paused = running;
  paused.status = TimerStatus::Paused;
  EXPECT_EQ(tray::status_for(paused).text, "Paused · 18:42 left · Write report");
  EXPECT_EQ(tray::status_for(paused).session_items,
            (std::vector<TrayMenuItem>{{"resume_timer", "Resume"}, {"stop_timer", "Stop"}}));

  for (TimerStatus ended : {TimerStatus::Idle, TimerStatus::Completed}) {
    TimerState state = running;
    state.status = ended;
    EXPECT_EQ(tray::status_for(state), TrayStatus{});
  }
}

// The countdown as the timer loop drives it on the headless tray.
class TrayCountdownLoopTest : public ::testing::Test {
 protected:
  // The task comes first because start_timer takes its id; its title is the one the expected texts
  // end with.
  std::string start(uint64_t seconds) {
    const std::string id =
        app.ok("create_task", {{"input", {{"title", "Write report"}}}})["id"].get<std::string>();
    app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", seconds}}}});
    return id;
  }
  void tick() { day_plan_tick(app.app->context()); }
  // A tray that was never given a status reads as empty text.
  std::string text() { return app.os->tray_status().value_or(TrayStatus{}).text; }

  HeadlessApp app;
};

TEST_F(TrayCountdownLoopTest, TheTextChangesOnceAMinuteAndGoesWhenTheSessionEnds) {
  tick();
  EXPECT_EQ(app.os->tray_status_updates(), 0u);  // nothing to show, nothing sent
  start(25 * 60);
  tick();
  EXPECT_EQ(text(), "25:00 left · Write report");
  EXPECT_EQ(app.os->tray_status()->label, "25m");
  // The baseline for the count: the ticks that follow are judged by whether this number moves.
  const uint64_t updates = app.os->tray_status_updates();
  // Half-second ticks within the minute leave the icon alone.
  for (int i = 0; i < 119; ++i) {
    // 119 steps make 59.5 seconds. The icon stays as it is while at least 1441 seconds are left,
    // since (1441 + 59) / 60 is still 25.
    app.clock.advance(500);
    tick();
  }
  EXPECT_EQ(app.os->tray_status_updates(), updates);
  // The 120th step completes the minute: 1440 seconds are left, (1440 + 59) / 60 = 24, and exactly
  // one update goes out.
  app.clock.advance(500);
  tick();
  EXPECT_EQ(text(), "24:00 left · Write report");
  EXPECT_EQ(app.os->tray_status_updates(), updates + 1);

  app.ok("pause_timer");
  tick();
  EXPECT_EQ(text(), "Paused · 24:00 left · Write report");
  // These 90 seconds pass during the pause, so they must not shorten the session: the text after
  // resuming is 24:00 again.
  app.clock.advance(90'000);
  app.ok("resume_timer");
  tick();
  EXPECT_EQ(text(), "24:00 left · Write report");

  app.clock.advance(24 * 60'000);
  tick();  // the session ends
  // A session was on show, so its end sends an empty status, unlike the first tick of this test,
  // which sent nothing.
  EXPECT_EQ(app.os->tray_status(), TrayStatus{});
}

TEST_F(TrayCountdownLoopTest, TheSessionItemsActThroughTheLoop) {
  start(600);
  tick();
  ASSERT_EQ(app.os->tray_status()->session_items.size(), 2u);
  ASSERT_TRUE(app.os->click_tray_menu("pause_timer"));
  // Heard on the event-loop thread, done on the loop's.
  EXPECT_EQ(app.ok("get_timer_state")["status"], "running");
  tick();
  EXPECT_EQ(app.ok("get_timer_state")["status"], "paused");
  EXPECT_EQ(app.os->tray_status()->session_items[0].id, "resume_timer");
  app.os->click_tray_menu("resume_timer");
  tick();
  EXPECT_EQ(app.ok("get_timer_state")["status"], "running");
  app.os->click_tray_menu("stop_timer");
  tick();
  EXPECT_EQ(app.ok("get_timer_state")["status"], "idle");
  EXPECT_EQ(app.os->tray_status(), TrayStatus{});
  // An item that no longer applies does nothing.
  app.os->click_tray_menu("pause_timer");
  tick();
  EXPECT_EQ(app.ok("get_timer_state")["status"], "idle");
}

}  // namespace
}  // namespace vyn
