/*
 * Runs the task commands by name through a headless app and checks three things against each
 * other: the answer, the events sent to the windows and the stored file. A test usually adds
 * tasks, issues commands and then compares the recorded events in order, since that order shows
 * which service acted first. Time comes from a clock the tests move by hand, so timestamps are
 * exact numbers. The later tests cover the link between a task and the running timer session,
 * locks that cannot be taken, and saves that fail.
 */
#include "services/task_service/task_commands.h"

#include <gtest/gtest.h>

#include <regex>

#include "services/task_service/task_test_support.h"

namespace vyn::testing {
namespace {

using Strings = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so tasks, events and clock movements do not carry
// over from one test to the next.
class TaskCommandsTest : public ::testing::Test {
 protected:
  HeadlessApp app;
};

TEST_F(TaskCommandsTest, CreateTrimsTheTitleAppendsAndAnnounces) {
  // The title begins with two spaces and a no-break space (U+00A0) and ends with a tab and a
  // space, so trimming has to cover more than ASCII blanks.
  const Json task = app.ok("create_task", {{"input",
                                            {{"title", "  \u00A0Write report\t "},
                                             {"scheduledTime", "09:30"},
                                             {"scheduledDate", "2026-12-14"}}}});
  // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8, 9,
  // a or b.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(task["id"].get<std::string>(), uuid)) << task;
  EXPECT_EQ(task, Json::parse(R"({"id": ")" + task["id"].get<std::string>() +
                              R"(", "title": "Write report", "scheduledTime": "09:30",
       "scheduledDate": "2026-12-14", "duration": 1500, "createdAt": 1765000000000,
       "completedAt": null, "status": "pending"})"));

  EXPECT_EQ(event_names(*app.os), (Strings{"task:created", "tasks:changed"}));
  EXPECT_EQ(payloads_of(*app.os, "task:created")[0], task);
  // The second event carries the whole list, not just the task that changed, so a window can
  // replace its list without asking again.
  EXPECT_EQ(payloads_of(*app.os, "tasks:changed")[0], Json::array({task}));

  const Json file = stored(app);
  EXPECT_EQ(file["tasks"], Json::array({task}));
  EXPECT_EQ(file["lastSaved"], 1765000000000u);
}

TEST_F(TaskCommandsTest, DurationDefaultsTo1500AndZeroIsAccepted) {
  EXPECT_EQ(app.ok("create_task", {{"input", {{"title", "a"}}}})["duration"], 1500);
  // Zero is a real value and must not be mistaken for a missing duration.
  EXPECT_EQ(app.ok("create_task", {{"input", {{"title", "b"}, {"duration", 0}}}})["duration"], 0);
  // An explicit null counts as absent, so the default applies here too.
  EXPECT_EQ(app.ok("create_task", {{"input", {{"title", "c"}, {"duration", nullptr}}}})["duration"],
            1500);
}

TEST_F(TaskCommandsTest, BlankTitlesAreRefusedAndNothingIsStored) {
  // The last title holds only a no-break space, an ideographic space and an em space, which count
  // as blank just like tabs and line ends.
  for (const char* title : {"", "   ", "\t\r\n", "\u00A0\u3000\u2003"}) {
    EXPECT_EQ(app.err("create_task", {{"input", {{"title", title}}}}),
              Json::parse(R"({"InvalidInput": "Todo title cannot be empty"})"))
        << "title: '" << title << "'";
  }
  EXPECT_EQ(app.ok("get_tasks"), Json::array());
  EXPECT_TRUE(app.os->events().empty());
  EXPECT_EQ(stored(app)["tasks"], Json::array());
}

TEST_F(TaskCommandsTest, ListKeepsCreationOrderThroughDeletesAndRestarts) {
  const Json first = add_task(app, "first");
  const Json second = add_task(app, "second");
  const Json third = add_task(app, "third");
  EXPECT_EQ(app.ok("get_tasks"), Json::array({first, second, third}));

  // Deleting answers with the task as it was before it was removed.
  EXPECT_EQ(app.ok("delete_task", {{"id", first["id"]}}), first);
  // Only the delete's own events are expected although three tasks were added before, so add_task
  // has to leave no recorded events behind. Other tests rely on this as well.
  EXPECT_EQ(event_names(*app.os), (Strings{"task:deleted", "tasks:changed"}));
  EXPECT_EQ(payloads_of(*app.os, "tasks:changed")[0], Json::array({second, third}));

  // After the restart the list comes from the file, so this shows that both the deletion and the
  // order were saved.
  app.restart();
  EXPECT_EQ(app.ok("get_tasks"), Json::array({second, third}));
  EXPECT_EQ(app.ok("get_task", {{"id", third["id"]}}), third);
}

TEST_F(TaskCommandsTest, UpdateChangesOnlyTheGivenFields) {
  const Json task = add_task(app, "draft");
  const Json id = task["id"];
  Json changed = app.ok("update_task", {{"input",
                                         {{"id", id},
                                          {"title", " final "},
                                          {"scheduledTime", "14:00"},
                                          {"scheduledDate", "2026-12-15"},
                                          {"duration", 0}}}});
  EXPECT_EQ(changed["title"], "final");
  EXPECT_EQ(changed["scheduledTime"], "14:00");
  EXPECT_EQ(changed["scheduledDate"], "2026-12-15");
  // Zero is applied as a given value. Treating it as "not given" would leave the old duration in
  // place.
  EXPECT_EQ(changed["duration"], 0);
  EXPECT_EQ(event_names(*app.os), (Strings{"task:updated", "tasks:changed"}));
  EXPECT_EQ(payloads_of(*app.os, "task:updated")[0], changed);

  // Absent and null both leave a field alone; a stored time cannot be cleared.
  const Json kept = app.ok("update_task", {{"input",
                                            {{"id", id},
                                             {"title", nullptr},
                                             {"scheduledTime", nullptr},
                                             {"duration", nullptr},
                                             {"status", nullptr}}}});
  EXPECT_EQ(kept, changed);
  // The update that changed nothing also left the stored task equal to the first update's result.
  EXPECT_EQ(stored(app)["tasks"][0], changed);
}

TEST_F(TaskCommandsTest, UpdateWithABlankTitleChangesNothingAtAll) {
  const Json task = add_task(app, "keep me");
  // The duration of 5 is valid by itself. It is sent along to show that the blank title is refused
  // before any other field is applied.
  EXPECT_EQ(
      app.err("update_task", {{"input", {{"id", task["id"]}, {"title", "  "}, {"duration", 5u}}}}),
      Json::parse(R"({"InvalidInput": "Todo title cannot be empty"})"));
  EXPECT_EQ(app.ok("get_task", {{"id", task["id"]}}), task);
  EXPECT_TRUE(app.os->events().empty());
}

TEST_F(TaskCommandsTest, StatusChangesKeepOrClearTheCompletionTime) {
  const Json id = add_task(app, "status")["id"];
  // Goes through update_task, whose handling of the completion time differs from that of
  // complete_task in the next test.
  auto set_status = [&](const char* status) {
    return app.ok("update_task", {{"input", {{"id", id}, {"status", status}}}});
  };
  const Json completed = set_status("completed");
  EXPECT_EQ(completed["status"], "completed");
  EXPECT_EQ(completed["completedAt"], 1765000000000u);

  app.clock.advance(60'000);
  // The clock has moved on by a minute, yet setting "completed" on a completed task keeps the
  // first time.
  EXPECT_EQ(set_status("completed")["completedAt"], 1765000000000u) << "earlier time remains";
  // Leaving "completed" clears the time, so the next completion is stamped anew: 1765000000000 +
  // 60000 = 1765000060000.
  EXPECT_EQ(set_status("in_progress")["completedAt"], nullptr);
  EXPECT_EQ(set_status("completed")["completedAt"], 1765000060000u);
  const Json pending = set_status("pending");
  EXPECT_EQ(pending["status"], "pending");
  EXPECT_EQ(pending["completedAt"], nullptr);
}

TEST_F(TaskCommandsTest, CompleteTwiceMovesTheCompletionTimeAndAnnouncesBothTimes) {
  const Json id = add_task(app, "twice")["id"];
  EXPECT_EQ(app.ok("complete_task", {{"id", id}})["completedAt"], 1765000000000u);
  app.clock.advance(1000);
  const Json again = app.ok("complete_task", {{"id", id}});
  EXPECT_EQ(again["status"], "completed");
  // Unlike a status update, complete_task stamps the time again on a completed task: 1765000000000
  // + 1000.
  EXPECT_EQ(again["completedAt"], 1765000001000u);
  EXPECT_EQ(event_names(*app.os),
            (Strings{"task:completed", "tasks:changed", "task:completed", "tasks:changed"}));
  EXPECT_EQ(stored(app)["tasks"][0], again);
}

TEST_F(TaskCommandsTest, RestoreMakesAnyTaskPendingAndAlwaysAnnounces) {
  const Json id = add_task(app, "again")["id"];
  app.ok("complete_task", {{"id", id}});
  // The completion above recorded events of its own; without this they would come first in the
  // comparison below.
  app.os->clear_events();
  const Json restored = app.ok("restore_task", {{"id", id}});
  EXPECT_EQ(restored["status"], "pending");
  EXPECT_EQ(restored["completedAt"], nullptr);
  // The second restore finds the task already pending and answers the same value, but the list
  // below still expects a second pair of events.
  EXPECT_EQ(app.ok("restore_task", {{"id", id}}), restored);
  EXPECT_EQ(event_names(*app.os),
            (Strings{"task:restored", "tasks:changed", "task:restored", "tasks:changed"}));
}

TEST_F(TaskCommandsTest, UnknownIdsAnswerTaskNotFoundWithTheIdAsReceived) {
  const Json task = add_task(app, "only");
  // Blanks in front and an extra letter at the end: the id must neither match the real task nor
  // come back trimmed in the error.
  const std::string near_miss = "  " + task["id"].get<std::string>() + "X";
  // These commands take the id as a direct argument, except update_task, which carries it inside
  // "input".
  const std::pair<const char*, Json> calls[] = {
      {"get_task", {{"id", near_miss}}},
      {"delete_task", {{"id", near_miss}}},
      {"complete_task", {{"id", near_miss}}},
      {"restore_task", {{"id", near_miss}}},
      {"update_task", {{"input", {{"id", near_miss}, {"title", "x"}}}}},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(app.err(command, args), Json({{"TaskNotFound", near_miss}})) << command;
  }
  EXPECT_EQ(app.ok("get_tasks"), Json::array({task}));
  EXPECT_TRUE(app.os->events().empty());
}

TEST_F(TaskCommandsTest, DeletingTheSessionsTaskStopsTheTimerFirst) {
  const Json id = add_task(app, "focus")["id"];
  app.ok("start_timer", {{"input", {{"taskId", id}}}});
  app.os->clear_events();

  app.ok("delete_task", {{"id", id}});
  // The timer event comes first because delete_task resets the timer and releases its lock before
  // it takes the task lock.
  EXPECT_EQ(event_names(*app.os),
            (Strings{"timer:state_changed", "task:deleted", "tasks:changed"}));
  const Json idle = Json::parse(R"({"status": "idle", "activeTaskId": null, "taskTitle": null,
      "duration": 0, "remainingSecs": 0, "startTime": null, "endTime": null, "pausedAt": null,
      "completedAt": null})");
  // The event, the command's answer and the stored file must all show the same idle state, so the
  // reset was saved and not just announced.
  EXPECT_EQ(payloads_of(*app.os, "timer:state_changed")[0], idle);
  EXPECT_EQ(app.ok("get_timer_state"), idle);
  EXPECT_EQ(stored(app)["timerState"], idle);
  EXPECT_EQ(stored(app)["tasks"], Json::array());
}

TEST_F(TaskCommandsTest, DeletingAnotherTaskLeavesTheTimerAlone) {
  const Json focus = add_task(app, "focus");
  const Json other = add_task(app, "other");
  app.ok("start_timer", {{"input", {{"taskId", focus["id"]}}}});
  app.os->clear_events();
  // delete_task compares the id with the session's active task and skips the reset when they
  // differ, so no timer event appears and the session runs on.
  app.ok("delete_task", {{"id", other["id"]}});
  EXPECT_EQ(event_names(*app.os), (Strings{"task:deleted", "tasks:changed"}));
  EXPECT_EQ(app.ok("get_timer_state")["status"], "running");
}

TEST_F(TaskCommandsTest, CompletingTheSessionsTaskCompletesTheTimerQuietly) {
  const Json id = add_task(app, "focus")["id"];
  app.ok("start_timer", {{"input", {{"taskId", id}}}});
  app.os->clear_events();
  // Ten seconds into the session, so that the completion time below can be told apart from the
  // start: 1765000000000 + 10000 = 1765000010000.
  app.clock.advance(10'000);

  const Json task = app.ok("complete_task", {{"id", id}});
  // There is no "timer:completed" here. complete_task announces the timer's new state while it
  // still holds the task lock, and the task's own event follows.
  EXPECT_EQ(event_names(*app.os),
            (Strings{"timer:state_changed", "task:completed", "tasks:changed"}));
  const Json timer = payloads_of(*app.os, "timer:state_changed")[0];
  EXPECT_EQ(timer["status"], "completed");
  // The session ends early, so the remaining time has to be set to zero rather than left where the
  // countdown stood.
  EXPECT_EQ(timer["remainingSecs"], 0);
  EXPECT_EQ(timer["endTime"], nullptr);
  EXPECT_EQ(timer["completedAt"], 1765000010000u);
  // A completed session keeps its task id, whereas deleting the task clears it.
  EXPECT_EQ(timer["activeTaskId"], id);
  EXPECT_EQ(task["completedAt"], 1765000010000u);
  EXPECT_TRUE(app.os->notifications().empty());
  EXPECT_EQ(stored(app)["timerState"], timer);
}

TEST_F(TaskCommandsTest, AnUnusableTaskLockFailsEveryTaskCommand) {
  const Json id = add_task(app, "locked")["id"];
  // Taken before the lock is poisoned, for the comparison at the end that shows no command reached
  // the file.
  const Json before = stored(app);
  // From here on lock() yields no service, and the handlers answer with an error instead of
  // working on the tasks.
  app.app->state().tasks.poison();
  const std::pair<const char*, Json> calls[] = {
      {"get_tasks", Json::object()},
      {"get_task", {{"id", id}}},
      {"create_task", {{"input", {{"title", "x"}}}}},
      {"update_task", {{"input", {{"id", id}, {"title", "x"}}}}},
      {"delete_task", {{"id", id}}},
      {"complete_task", {{"id", id}}},
      {"restore_task", {{"id", id}}},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(app.err(command, args), Json::parse(R"({"Internal": "Task service mutex poisoned"})"))
        << command;
  }
  EXPECT_TRUE(app.os->events().empty());
  EXPECT_EQ(stored(app), before);
}

TEST_F(TaskCommandsTest, AnUnusableTimerLockFailsDeleteAndCompleteAfterTheirOwnSteps) {
  const Json id = add_task(app, "task")["id"];
  app.app->state().timer.poison();
  const Json poisoned = Json::parse(R"({"Internal": "Timer service mutex poisoned"})");

  // Completing saves the task before it reaches the timer.
  EXPECT_EQ(app.err("complete_task", {{"id", id}}), poisoned);
  // The command answered with an error, yet the completion is already in the file: complete_task
  // saves under the task lock before it asks for the timer's. A caller must not read the error as
  // "nothing happened".
  EXPECT_EQ(stored(app)["tasks"][0]["status"], "completed");
  // Deleting reaches the timer first and touches nothing.
  EXPECT_EQ(app.err("delete_task", {{"id", id}}), poisoned);
  EXPECT_EQ(stored(app)["tasks"].size(), 1u);
  // The completion was not announced either, since complete_task returns at the timer lock before
  // it gets to its events.
  EXPECT_TRUE(app.os->events().empty());
}

TEST_F(TaskCommandsTest, AFailedSaveKeepsTheChangeInMemoryUntilTheNextSave) {
  const Json first = add_task(app, "first");
  Json second;
  {
    // Saves fail while this object lives, so the end of the inner block is what makes them work
    // again.
    BlockedSaves blocked(app);
    const Json error = app.err("create_task", {{"input", {{"title", "second"}}}});
    ASSERT_TRUE(error.contains("StorageError")) << error;
    EXPECT_TRUE(error["StorageError"].get<std::string>().starts_with(
        "Failed to create temporary store file: "))
        << error;
    EXPECT_TRUE(app.err("complete_task", {{"id", first["id"]}}).contains("StorageError"));
    // Both handlers return on the save's error before they announce anything, so windows are not
    // told of changes that did not reach the disk.
    EXPECT_TRUE(app.os->events().empty());

    const Json tasks = app.ok("get_tasks");
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]["status"], "completed");
    // The failed create answered with an error and no task, so the id needed below has to come
    // from the list.
    second = tasks[1];
    EXPECT_EQ(stored(app)["tasks"], Json::array({first})) << "the file keeps what it had";
  }
  // A save writes the whole list. This small change to the second task therefore also brings the
  // earlier completion of the first one to disk.
  app.ok("update_task", {{"input", {{"id", second["id"]}, {"duration", 60u}}}});
  const Json file = stored(app)["tasks"];
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0]["status"], "completed");
  EXPECT_EQ(file[1]["title"], "second");
  EXPECT_EQ(file[1]["duration"], 60);
}

}  // namespace
}  // namespace vyn::testing
