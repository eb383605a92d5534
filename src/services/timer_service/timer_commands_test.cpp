/*
 * Runs the timer commands by name against a headless app and checks what each one answers, which
 * events it emits and what reaches the store file. Most tests share a fixture whose app is already
 * started; they move its manual clock by hand, so expected times and seconds are exact. Tests
 * about stored state write the store file first and start a second app on it, because the timer is
 * restored during start-up. Failures are provoked by poisoning a service lock or blocking saves,
 * which shows how far a command gets before it gives up.
 */
#include "services/timer_service/timer_commands.h"

#include <gtest/gtest.h>

#include "services/task_service/task_test_support.h"

namespace vyn::testing {
namespace {

using Strings = std::vector<std::string>;

// Milliseconds, where the manual clock stands when a test begins. Expected times are offsets from
// it, and the JSON literals below spell it out as 1765000000000, so the two must change together.
constexpr uint64_t kStart = 1'765'000'000'000;

// Matches a default TimerState, which is what a stop leaves behind. It is compared as a whole, so
// a field added to the timer's JSON has to be added here too.
const Json kIdle = Json::parse(R"({"status": "idle", "activeTaskId": null, "taskTitle": null,
    "duration": 0, "remainingSecs": 0, "startTime": null, "endTime": null, "pausedAt": null,
    "completedAt": null})");

class TimerCommandsTest : public ::testing::Test {
 protected:
  // Starts a session on `task_id` and forgets the events it sent.
  Json start(const Json& task_id, std::optional<uint64_t> duration = std::nullopt) {
    // The "duration" key is left out when no length is given. StartTimerInput::from_json reads it
    // with at(), so it relies on the command bridge to have put null there.
    Json input = {{"taskId", task_id}};
    if (duration) input["duration"] = *duration;
    Json state = app.ok("start_timer", {{"input", input}});
    // Starting on a pending task sends "tasks:changed" as well as the timer events; dropping them
    // lets a test compare the full event list of its next command.
    app.os->clear_events();
    return state;
  }
  Json task_status(const Json& id) { return app.ok("get_task", {{"id", id}})["status"]; }

  // GoogleTest builds a new fixture for each test, so a poisoned lock or a moved clock does not
  // carry over to the next one.
  HeadlessApp app;
};

TEST_F(TimerCommandsTest, StartOnAPendingTaskMovesItToInProgressFirst) {
  const Json task = add_task(app, "Write report");
  const Json state = app.ok("start_timer", {{"input", {{"taskId", task["id"]}}}});
  // No length was given, so the task's own 1500 seconds apply: 1765000000000 + 1500 * 1000 =
  // 1765001500000.
  EXPECT_EQ(state, Json::parse(R"({"status": "running", "activeTaskId": ")" +
                               task["id"].get<std::string>() + R"(", "taskTitle": "Write report",
      "duration": 1500, "remainingSecs": 1500, "startTime": 1765000000000,
      "endTime": 1765001500000, "pausedAt": null, "completedAt": null})"));

  // The task step finishes and releases its lock before the timer is locked, which puts
  // "tasks:changed" ahead of the timer events.
  EXPECT_EQ(event_names(*app.os),
            (Strings{"tasks:changed", "timer:started", "timer:state_changed"}));
  EXPECT_EQ(payloads_of(*app.os, "tasks:changed")[0][0]["status"], "in_progress");
  EXPECT_EQ(payloads_of(*app.os, "timer:started")[0], state);
  EXPECT_EQ(payloads_of(*app.os, "timer:state_changed")[0], state);

  const Json file = stored(app);
  EXPECT_EQ(file["timerState"], state);
  // The id is stored twice, inside "timerState" and beside it; persist() writes both in one update
  // so they agree.
  EXPECT_EQ(file["activeTaskId"], task["id"]);
  EXPECT_EQ(file["tasks"][0]["status"], "in_progress");
}

TEST_F(TimerCommandsTest, StartUsesTheGivenLengthOrTheTasksOwn) {
  const Json id = add_task(app, "short", 60)["id"];
  // The three starts follow each other without a stop. Each replaces the running session, and as
  // the clock stands still each begins at kStart.
  EXPECT_EQ(start(id)["endTime"], kStart + 60'000);
  EXPECT_EQ(start(id, 5)["endTime"], kStart + 5'000);
  EXPECT_EQ(start(id, 5)["duration"], 5);
}

TEST_F(TimerCommandsTest, StartOnACompletedTaskLeavesItCompleted) {
  const Json id = add_task(app, "done")["id"];
  app.ok("complete_task", {{"id", id}});
  app.os->clear_events();
  app.ok("start_timer", {{"input", {{"taskId", id}}}});
  // Only a pending task is moved and announced, so "tasks:changed" is absent here.
  EXPECT_EQ(event_names(*app.os), (Strings{"timer:started", "timer:state_changed"}));
  EXPECT_EQ(task_status(id), "completed");
}

TEST_F(TimerCommandsTest, StartingAgainReplacesTheSessionAndTheEarlierTaskStaysInProgress) {
  const Json first = add_task(app, "first")["id"];
  const Json second = add_task(app, "second")["id"];
  start(first);
  app.clock.advance(30'000);
  // Sent directly and not through start(), which would clear the events checked below.
  const Json state = app.ok("start_timer", {{"input", {{"taskId", second}}}});
  EXPECT_EQ(state["activeTaskId"], second);
  EXPECT_EQ(state["taskTitle"], "second");
  EXPECT_EQ(state["startTime"], kStart + 30'000);
  EXPECT_EQ(event_names(*app.os),
            (Strings{"tasks:changed", "timer:started", "timer:state_changed"}));
  // Replacing a session ends it in the timer alone; the handler looks up and changes just the
  // newly named task.
  EXPECT_EQ(task_status(first), "in_progress");
  EXPECT_EQ(task_status(second), "in_progress");
}

TEST_F(TimerCommandsTest, StartRefusesUnknownTasksAndZeroLengths) {
  EXPECT_EQ(app.err("start_timer", {{"input", {{"taskId", "nope"}}}}),
            Json({{"TaskNotFound", "nope"}}));
  const Json zero_task = add_task(app, "zero", 0)["id"];
  const Json normal_task = add_task(app, "normal")["id"];
  const Json zero_length = Json::parse(R"({"InvalidInput": "Duration must be greater than 0"})");
  EXPECT_EQ(app.err("start_timer", {{"input", {{"taskId", zero_task}}}}), zero_length);
  // A given 0 is a length, not a missing one: value_or falls back to the task's duration only when
  // nothing was given.
  EXPECT_EQ(app.err("start_timer", {{"input", {{"taskId", normal_task}, {"duration", 0u}}}}),
            zero_length);
  // The length is checked before the old session is recorded or the state replaced, so a refused
  // start leaves the timer as it was.
  EXPECT_EQ(app.ok("get_timer_state"), kIdle);
  EXPECT_EQ(payloads_of(*app.os, "timer:started").size(), 0u);
}

TEST_F(TimerCommandsTest, RemainingTimeIsWorkedOutFromTheEndTime) {
  const Json id = add_task(app, "count", 10)["id"];
  start(id);
  const struct {
    uint64_t left_ms;
    const char* status;
    uint64_t remaining;
  } cases[] = {
      {10'000, "running", 10}, {9'999, "running", 10}, {2'000, "running", 2},
      {1'999, "running", 2},   {1, "running", 1},      {0, "completed", 0},
  };
  for (const auto& each : cases) {
    // The session ends at kStart + 10,000, so subtracting left_ms puts the clock exactly that far
    // before the end.
    app.clock.set(kStart + 10'000 - each.left_ms);
    const Json state = app.ok("get_timer_state");
    EXPECT_EQ(state["status"], each.status) << each.left_ms << " ms left";
    EXPECT_EQ(state["remainingSecs"], each.remaining) << each.left_ms << " ms left";
  }
  // Well past the end, the unsigned subtraction would wrap to a huge number if remaining_seconds()
  // did not return 0 first.
  app.clock.set(kStart + 60'000);
  EXPECT_EQ(app.ok("get_timer_state")["status"], "completed");
  EXPECT_EQ(app.ok("get_timer_state")["remainingSecs"], 0);
}

TEST_F(TimerCommandsTest, PauseFreezesAndResumeCountsOnFromANewEndTime) {
  const Json id = add_task(app, "pause", 100)["id"];
  start(id);
  app.clock.advance(30'500);
  const Json paused = app.ok("pause_timer");
  EXPECT_EQ(paused["status"], "paused");
  // 100,000 - 30,500 leaves 69,500 ms, which rounds up to 70 seconds.
  EXPECT_EQ(paused["remainingSecs"], 70);
  EXPECT_EQ(paused["pausedAt"], kStart + 30'500);
  EXPECT_EQ(paused["endTime"], nullptr);
  EXPECT_EQ(event_names(*app.os), (Strings{"timer:paused", "timer:state_changed"}));

  app.clock.advance(3'600'000);
  // The snapshot recalculates seconds for a running session only, so an hour on the clock changes
  // nothing in a paused one.
  EXPECT_EQ(app.ok("get_timer_state"), paused) << "paused time does not run";
  app.os->clear_events();

  const Json resumed = app.ok("resume_timer");
  EXPECT_EQ(resumed["status"], "running");
  EXPECT_EQ(resumed["remainingSecs"], 70);
  // The new end counts from the moment of resuming and uses the stored 70 whole seconds, not the
  // 69.5 that were left when the pause began.
  EXPECT_EQ(resumed["endTime"], kStart + 30'500 + 3'600'000 + 70'000);
  EXPECT_EQ(resumed["pausedAt"], nullptr);
  // Resuming continues the same session: its start time and planned length stay, while only the
  // end time and pause time change.
  EXPECT_EQ(resumed["startTime"], kStart);
  EXPECT_EQ(resumed["duration"], 100);
  EXPECT_EQ(event_names(*app.os), (Strings{"timer:resumed", "timer:state_changed"}));
  EXPECT_EQ(stored(app)["timerState"], resumed);
}

TEST_F(TimerCommandsTest, PauseAndResumeRefuseTheWrongStates) {
  const Json id = add_task(app, "states")["id"];
  // Checks that refused commands send nothing, so it clears earlier events first. A null
  // resume_error skips the resume, which would succeed on a paused timer and change the state
  // under test.
  auto expect_refusals = [&](const char* when, const char* pause_error, const char* resume_error) {
    app.os->clear_events();
    EXPECT_EQ(app.err("pause_timer"), pause_error) << when;
    if (resume_error != nullptr) {
      EXPECT_EQ(app.err("resume_timer"), resume_error) << when;
    }
    EXPECT_TRUE(app.os->events().empty()) << when;
  };
  expect_refusals("idle", "TimerNotRunning", "NoActiveTimer");
  start(id);
  // Checked outside the helper because pausing a running timer succeeds.
  EXPECT_EQ(app.err("resume_timer"), "TimerAlreadyRunning");
  app.ok("pause_timer");
  expect_refusals("paused", "TimerAlreadyPaused", nullptr);
  app.ok("complete_timer");
  expect_refusals("completed", "TimerNotRunning", "NoActiveTimer");
}

TEST_F(TimerCommandsTest, PausingPastTheEndFreezesAtZeroAndCannotResume) {
  const Json id = add_task(app, "late", 10)["id"];
  start(id);
  app.clock.advance(10'200);
  const Json paused = app.ok("pause_timer");
  // Reading the time up marks only a copy as completed. The kept state is still running 200 ms
  // after its end, so the pause is accepted and freezes it at 0.
  EXPECT_EQ(paused["status"], "paused");
  EXPECT_EQ(paused["remainingSecs"], 0);
  EXPECT_EQ(app.err("resume_timer"),
            Json::parse(R"({"InvalidInput": "Timer has 0 remaining seconds left"})"));
  EXPECT_EQ(app.ok("get_timer_state"), paused);
}

TEST_F(TimerCommandsTest, StopAlwaysSavesAndAnnouncesAndLeavesTheTaskAsItIs) {
  // reset() checks no status, so stopping an idle timer goes through the same save and
  // announcement as stopping a session.
  app.ok("stop_timer");
  EXPECT_EQ(event_names(*app.os), (Strings{"timer:stopped", "timer:state_changed"}));
  EXPECT_EQ(stored(app)["timerState"], kIdle) << "even an idle stop saves";

  const Json id = add_task(app, "stop")["id"];
  start(id);
  EXPECT_EQ(app.ok("stop_timer"), kIdle);
  EXPECT_EQ(stored(app)["timerState"], kIdle);
  EXPECT_EQ(stored(app)["activeTaskId"], nullptr);
  // stop_timer never takes the task lock, so the task keeps the status that starting gave it.
  EXPECT_EQ(task_status(id), "in_progress");
}

TEST_F(TimerCommandsTest, CompletingAnIdleTimerTouchesNoTaskAndShowsNoNotice) {
  // complete() accepts any status. From idle it gives a completed state with no task id, leaving
  // no task to finish.
  const Json completed = app.ok("complete_timer");
  EXPECT_EQ(completed["status"], "completed");
  EXPECT_EQ(completed["completedAt"], kStart);
  EXPECT_EQ(completed["activeTaskId"], nullptr);
  EXPECT_EQ(event_names(*app.os), (Strings{"timer:completed", "timer:state_changed"}));
  EXPECT_TRUE(app.os->notifications().empty());
  EXPECT_EQ(stored(app)["timerState"], completed);
}

TEST_F(TimerCommandsTest, CompletingASessionCompletesItsTaskAndShowsTheNotice) {
  const Json id = add_task(app, "Deep work")["id"];
  start(id);
  app.clock.advance(60'000);
  const Json completed = app.ok("complete_timer");
  EXPECT_EQ(completed["status"], "completed");
  // Completing early sets the seconds to 0, although 1,440 of the 1,500 were left.
  EXPECT_EQ(completed["remainingSecs"], 0);
  EXPECT_EQ(completed["endTime"], nullptr);
  EXPECT_EQ(completed["completedAt"], kStart + 60'000);
  EXPECT_EQ(completed["startTime"], kStart);
  // The completed state keeps the task id, because finish_session works from that state to find
  // the task to complete.
  EXPECT_EQ(completed["activeTaskId"], id);
  // complete_timer does not announce under the timer lock as the other changes do; the timer
  // events follow the task's once both are finished.
  EXPECT_EQ(event_names(*app.os),
            (Strings{"task:completed", "tasks:changed", "timer:completed", "timer:state_changed"}));
  EXPECT_EQ(payloads_of(*app.os, "task:completed")[0]["completedAt"], kStart + 60'000);
  ASSERT_EQ(app.os->notifications().size(), 1u);
  EXPECT_EQ(app.os->notifications()[0].title, "Focus Session Completed 🎯");
  EXPECT_EQ(app.os->notifications()[0].body, "Great job! You completed: \"Deep work\"");
  EXPECT_EQ(task_status(id), "completed");
}

TEST_F(TimerCommandsTest, ActiveTaskIsTheSessionsTaskOrNull) {
  EXPECT_EQ(app.ok("get_active_task"), nullptr);
  const Json task = add_task(app, "active");
  start(task["id"]);
  const Json active = app.ok("get_active_task");
  EXPECT_EQ(active["id"], task["id"]);
  EXPECT_EQ(active["status"], "in_progress");
}

TEST_F(TimerCommandsTest, ActiveTaskIsNullWhenTheSessionNamesNoKnownTask) {
  // Passing false delays start-up, so the store file is in place before the timer is restored from
  // it.
  HeadlessApp fresh(false);
  write_file(fresh.data_folder() / "vyn_store.json", R"({"tasks": [], "timerState": {
      "status": "paused", "activeTaskId": "gone", "taskTitle": "Gone", "duration": 60,
      "remainingSecs": 30, "pausedAt": 1}})");
  ASSERT_TRUE(fresh.start());
  // A paused state is restored unchanged, even when its task does not exist; the lookup then
  // answers null, not an error.
  EXPECT_EQ(fresh.ok("get_timer_state")["activeTaskId"], "gone");
  EXPECT_EQ(fresh.ok("get_active_task"), nullptr);
}

TEST_F(TimerCommandsTest, AnUnusableTimerLockFailsEveryTimerCommand) {
  const Json id = add_task(app, "locked")["id"];
  // Poisoned after the task is added, so start_timer can still find it and gets as far as the
  // timer lock.
  app.app->state().timer.poison();
  const std::pair<const char*, Json> calls[] = {
      {"start_timer", {{"input", {{"taskId", id}}}}},
      {"pause_timer", Json::object()},
      {"resume_timer", Json::object()},
      {"stop_timer", Json::object()},
      {"complete_timer", Json::object()},
      {"get_timer_state", Json::object()},
      {"get_active_task", Json::object()},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(app.err(command, args),
              Json::parse(R"({"Internal": "Timer service mutex poisoned"})"))
        << command;
  }
  EXPECT_EQ(payloads_of(*app.os, "timer:started").size(), 0u);
}

TEST_F(TimerCommandsTest, AnUnusableTaskLockFailsTheCommandsThatNeedIt) {
  const Json id = add_task(app, "locked")["id"];
  // The session must exist before the task lock is poisoned: with no active task id,
  // get_active_task would answer null without needing that lock.
  start(id);
  app.app->state().tasks.poison();
  const Json poisoned = Json::parse(R"({"Internal": "Task service mutex poisoned"})");
  EXPECT_EQ(app.err("start_timer", {{"input", {{"taskId", id}}}}), poisoned);
  EXPECT_EQ(app.err("get_active_task"), poisoned);
  // The timer is completed and saved before the task lock is met.
  EXPECT_EQ(app.err("complete_timer"), poisoned);
  EXPECT_EQ(stored(app)["timerState"]["status"], "completed");
  // Checked before the stop below, which sends events of its own.
  EXPECT_TRUE(app.os->events().empty());
  EXPECT_TRUE(app.os->notifications().empty());
  // Without a session task the lock is not needed.
  EXPECT_EQ(app.ok("stop_timer"), kIdle);
  EXPECT_EQ(app.ok("complete_timer")["status"], "completed");
}

TEST_F(TimerCommandsTest, AFailedSaveKeepsTheStateInMemoryWithoutTimerEvents) {
  const Json id = add_task(app, "unsaved", 60)["id"];
  const Json before = stored(app)["timerState"];
  {
    // Saves fail until this object leaves the inner scope, so the resume after it is the first one
    // to reach the file.
    BlockedSaves blocked(app);
    const Json error = app.err("start_timer", {{"input", {{"taskId", id}}}});
    EXPECT_TRUE(error.contains("StorageError")) << error;
    // The task's own failed save is ignored: the task moves and is announced.
    EXPECT_EQ(event_names(*app.os), (Strings{"tasks:changed"}));
    // start() changes the state before saving it, and the handler returns the save error before
    // announcing. Memory is then ahead of the file.
    EXPECT_EQ(app.ok("get_timer_state")["status"], "running");
    EXPECT_EQ(stored(app)["timerState"], before);
    app.clock.advance(1000);
    EXPECT_TRUE(app.err("pause_timer").contains("StorageError"));
    EXPECT_EQ(app.ok("get_timer_state")["status"], "paused");
  }
  app.os->clear_events();
  const Json resumed = app.ok("resume_timer");
  // One second of the 60 ran before the pause, which held in memory although its save failed. The
  // successful save writes the full state, including the start that was never stored.
  EXPECT_EQ(resumed["remainingSecs"], 59);
  const Json file = stored(app);
  EXPECT_EQ(file["timerState"], resumed);
  EXPECT_EQ(file["activeTaskId"], id);
}

// --- Start-up restore ------------------------------------------------------

struct RestoreCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Pasted unquoted into the store file, so "null" means no stored timer, and a case may leave out
  // optional keys.
  const char* stored_state;
  const char* expected_state;
};

// Not built on TimerCommandsTest, because the app here must stay unstarted until each case has
// written its file.
class TimerRestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(TimerRestoreTest, StartUpBringsTheStoredStateUpToDateWithoutSaving) {
  HeadlessApp app(false);
  const std::string file = R"({"tasks": [{"id": "t1", "title": "Task", "createdAt": 1,
      "status": "in_progress"}], "activeTaskId": "t1", "timerState": )" +
                           std::string(GetParam().stored_state) +
                           R"(, "floatingWindowPosition": null, "lastSaved": 7})";
  write_file(app.data_folder() / "vyn_store.json", file);
  ASSERT_TRUE(app.start());
  // A session 50,000 ms from its end comes back with 50 seconds. One that ended earlier, or ends
  // exactly now, comes back completed at its stored end time, not at the current time.
  EXPECT_EQ(app.ok("get_timer_state"), Json::parse(GetParam().expected_state));
  // Compared as text, so any save would show: it would at least replace the "lastSaved" of 7.
  EXPECT_EQ(read_file(app.data_folder() / "vyn_store.json"), file) << "nothing is saved";
  EXPECT_TRUE(app.os->events().empty());
  EXPECT_TRUE(app.os->notifications().empty());
  // Restoring completes the timer but not the task, even for a session that ended while the app
  // was closed.
  EXPECT_EQ(app.ok("get_task", {{"id", "t1"}})["status"], "in_progress");
}

// The manual clock stands at 1765000000000.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimerRestoreTest,
    ::testing::Values(
        RestoreCase{"EndedWhileAway",
                    R"({"status": "running", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 60, "startTime": 1764999000000,
                        "endTime": 1764999060000, "pausedAt": null, "completedAt": null})",
                    R"({"status": "completed", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 0, "startTime": 1764999000000,
                        "endTime": null, "pausedAt": null, "completedAt": 1764999060000})"},
        RestoreCase{"EndsExactlyNow",
                    R"({"status": "running", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 60, "startTime": 1764999940000,
                        "endTime": 1765000000000})",
                    R"({"status": "completed", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 0, "startTime": 1764999940000,
                        "endTime": null, "pausedAt": null, "completedAt": 1765000000000})"},
        RestoreCase{"StillRunning",
                    R"({"status": "running", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 60, "startTime": 1764999990000,
                        "endTime": 1765000050000})",
                    R"({"status": "running", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 50, "startTime": 1764999990000,
                        "endTime": 1765000050000, "pausedAt": null, "completedAt": null})"},
        RestoreCase{"PausedStaysAsStored",
                    R"({"status": "paused", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 42, "startTime": 1,
                        "endTime": null, "pausedAt": 2, "completedAt": null})",
                    R"({"status": "paused", "activeTaskId": "t1", "taskTitle": "Task",
                        "duration": 60, "remainingSecs": 42, "startTime": 1,
                        "endTime": null, "pausedAt": 2, "completedAt": null})"},
        RestoreCase{"NoneStoredIsIdle", "null",
                    R"({"status": "idle", "activeTaskId": null, "taskTitle": null,
                        "duration": 0, "remainingSecs": 0, "startTime": null, "endTime": null,
                        "pausedAt": null, "completedAt": null})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vyn::testing
