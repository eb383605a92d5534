// The focus history as the timer fills it: every way a session ends, through
// the real commands and the tick loop, and "get_focus_history".
#include "services/focus_history/focus_history_commands.h"

#include <gtest/gtest.h>

#include "services/task_service/task_test_support.h"
#include "services/timer_service/tick_loop.h"

namespace vyn::testing {
namespace {

constexpr uint64_t kStart = 1'765'000'000'000;

class FocusHistoryCommandsTest : public ::testing::Test {
 protected:
  // A task with a session of `seconds` running on it from now.
  std::string start_session(const std::string& title, uint64_t seconds) {
    const std::string id = add_task(app, title)["id"];
    app.ok("start_timer", {{"input", {{"taskId", id}, {"duration", seconds}}}});
    return id;
  }
  Json history(const Json& args = Json::object()) { return app.ok("get_focus_history", args); }
  Json session(const std::string& id, const std::string& title, uint64_t start, uint64_t end,
               uint64_t secs, const std::string& outcome) {
    return {{"taskId", id},   {"taskTitle", title},  {"startTime", start},
            {"endTime", end}, {"focusedSecs", secs}, {"outcome", outcome}};
  }

  HeadlessApp app;
};

TEST_F(FocusHistoryCommandsTest, EverySessionEndIsRecordedWithTheTimeFocused) {
  // Stopped after 20 s.
  const std::string stopped = start_session("Stopped", 60);
  app.clock.advance(20'000);
  app.ok("stop_timer");
  // Completed by the timer; the ending tick comes 300 ms late.
  const std::string ticked = start_session("Ticked", 2);
  app.clock.advance(2'300);
  timer_tick(app.app->context());
  // Completed by the user after 10 s, 5 s of them paused.
  const std::string early = start_session("Early", 60);
  app.clock.advance(5'000);
  app.ok("pause_timer");
  app.clock.advance(5'000);
  app.ok("resume_timer");
  app.clock.advance(5'000);
  app.ok("complete_timer");
  // Its task completed from the list while the session runs.
  const std::string listed = start_session("Listed", 60);
  app.clock.advance(7'000);
  app.ok("complete_task", {{"id", listed}});
  // Its task deleted while the session runs.
  const std::string deleted = start_session("Deleted", 60);
  app.clock.advance(8'000);
  app.ok("delete_task", {{"id", deleted}});
  // Replaced by a session on another task.
  const std::string replaced = start_session("Replaced", 60);
  app.clock.advance(9'000);
  const std::string last = start_session("Last", 60);

  uint64_t at = kStart;
  Json expected = Json::array();
  const auto add = [&](const std::string& id, const std::string& title, uint64_t length,
                       uint64_t secs, const std::string& outcome) {
    expected.push_back(session(id, title, at, at + length, secs, outcome));
    at += length;
  };
  add(stopped, "Stopped", 20'000, 20, "stopped");
  add(ticked, "Ticked", 2'000, 2, "completed");
  at += 300;
  add(early, "Early", 15'000, 10, "completed");
  add(listed, "Listed", 7'000, 7, "completed");
  add(deleted, "Deleted", 8'000, 8, "stopped");
  add(replaced, "Replaced", 9'000, 9, "stopped");
  EXPECT_EQ(history(), expected);
  EXPECT_EQ(Json::parse(read_file(app.data_folder() / "focus_sessions.json"))["sessions"],
            expected);

  // The last session ends by a stop; after that nothing runs, and stopping
  // or completing again records nothing more.
  app.clock.advance(1'000);
  app.ok("stop_timer");
  app.ok("stop_timer");
  app.ok("complete_timer");
  EXPECT_EQ(history().size(), expected.size() + 1);
  EXPECT_EQ(history().back()["taskId"], last);
}

TEST_F(FocusHistoryCommandsTest, TheTimersEventsAreUnchanged) {
  start_session("Quiet", 60);
  app.clock.advance(20'000);
  app.os->clear_events();
  app.ok("stop_timer");
  EXPECT_EQ(event_names(*app.os),
            (std::vector<std::string>{"timer:stopped", "timer:state_changed"}));
}

TEST_F(FocusHistoryCommandsTest, ASessionThatEndedWhileNotRunningIsRecordedOnce) {
  const std::string id = start_session("Overnight", 1500);
  app.clock.advance(2 * 3'600'000);
  app.restart();
  app.restart();  // the store still holds the running session
  EXPECT_EQ(history(),
            Json::array({session(id, "Overnight", kStart, kStart + 1'500'000, 1500, "completed")}));
  EXPECT_EQ(app.ok("get_timer_state")["status"], "completed");
}

TEST_F(FocusHistoryCommandsTest, AnswersTheSessionsThatStartedInTheRange) {
  for (int i = 0; i < 3; ++i) {
    start_session("Session " + std::to_string(i), 60);
    app.clock.advance(60'000);
    timer_tick(app.app->context());
    app.clock.advance(3'600'000 - 60'000);
  }
  const auto titles = [&](const Json& args) {
    std::vector<std::string> found;
    for (const Json& one : history(args)) found.push_back(one["taskTitle"]);
    return found;
  };
  using Titles = std::vector<std::string>;
  EXPECT_EQ(titles({}), (Titles{"Session 0", "Session 1", "Session 2"}));
  EXPECT_EQ(titles({{"from", nullptr}, {"to", nullptr}}), titles({}));
  EXPECT_EQ(titles({{"from", kStart + 1}}), (Titles{"Session 1", "Session 2"}));
  EXPECT_EQ(titles({{"from", kStart}, {"to", kStart + 3'600'000}}), (Titles{"Session 0"}));
  EXPECT_EQ(titles({{"to", kStart}}), Titles{});

  EXPECT_EQ(app.invoke("get_focus_history", {{"from", "yesterday"}}).kind,
            DispatchOutcome::Kind::BridgeError);
  EXPECT_EQ(app.invoke("get_focus_history", {{"to", -1}}).kind, DispatchOutcome::Kind::BridgeError);
}

TEST_F(FocusHistoryCommandsTest, AHistoryThatCannotBeWrittenNeverFailsTheTimer) {
  start_session("Blocked", 60);
  std::filesystem::create_directory(app.data_folder() / "focus_sessions.json.tmp");
  app.clock.advance(20'000);
  EXPECT_EQ(app.ok("stop_timer")["status"], "idle");
  EXPECT_EQ(history().size(), 1u);  // kept in memory for the next write
  std::filesystem::remove(app.data_folder() / "focus_sessions.json.tmp");
}

}  // namespace
}  // namespace vyn::testing
