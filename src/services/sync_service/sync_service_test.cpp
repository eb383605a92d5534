// Two computers sharing the day plan through the sync folder: concurrent
// edits, deletions, clock skew, sessions, half-delivered and damaged files,
// a computer that leaves, restarts. Each computer is a whole application on
// the headless platform; deliveries copy files as Syncthing does.
#include "services/sync_service/sync_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "services/sync_service/sync_test_support.h"
#include "services/task_service/task_test_support.h"
#include "support/failing_file_system.h"

namespace vyn {
namespace {

using testing::Computer;
using testing::deliver;
using testing::deliver_both_ways;
using testing::read_file;

constexpr uint64_t kHour = 3'600'000;

// "title|duration|status" of each task, in list order.
std::vector<std::string> described(const Json& tasks) {
  std::vector<std::string> list;
  for (const Json& task : tasks) {
    list.push_back(task["title"].get<std::string>() + "|" +
                   std::to_string(task["duration"].get<uint64_t>()) + "|" +
                   task["status"].get<std::string>());
  }
  return list;
}

// Both computers hold one task made on the laptop, then each changes the plan
// without hearing of the other (the link is down); once both have heard of
// both, they hold the expected list, whichever heard first.
TEST(SyncServiceTest, ConcurrentChangesMergeTheSameOnBoth) {
  struct Case {
    std::string name;
    std::function<void(Computer& laptop, Computer& desktop, const std::string& task)> offline;
    std::vector<std::string> expected;
    // The desktop's clock behind the laptop's by this much.
    uint64_t desktop_behind = 0;
  };
  const Case cases[] = {
      {"different fields of one task: both kept",
       [](Computer& laptop, Computer& desktop, const std::string& task) {
         laptop.update(task, {{"title", "Write the report"}});
         desktop.update(task, {{"duration", 600}});
       },
       {"Write the report|600|pending"}},
      {"the same field: the later edit wins",
       [](Computer& laptop, Computer& desktop, const std::string& task) {
         laptop.app.clock.advance(1'000);
         laptop.update(task, {{"title", "Laptop's title"}});
         desktop.app.clock.advance(2'000);
         desktop.update(task, {{"title", "Desktop's title"}});
       },
       {"Desktop's title|1500|pending"}},
      {"deleted on one, edited later on the other: it comes back with the edit",
       [](Computer& laptop, Computer& desktop, const std::string& task) {
         laptop.app.clock.advance(1'000);
         laptop.app.ok("delete_task", {{"id", task}});
         desktop.app.clock.advance(2'000);
         desktop.app.ok("complete_task", {{"id", task}});
       },
       {"Draft|1500|completed"}},
      {"edited on one, deleted later on the other: it stays deleted",
       [](Computer& laptop, Computer& desktop, const std::string& task) {
         desktop.app.clock.advance(1'000);
         desktop.update(task, {{"title", "Edited first"}});
         laptop.app.clock.advance(2'000);
         laptop.app.ok("delete_task", {{"id", task}});
       },
       {}},
      {"created on both: both listed, in the order they were made",
       [](Computer& laptop, Computer& desktop, const std::string&) {
         desktop.app.clock.advance(1'000);
         desktop.create("Made on the desktop");
         laptop.app.clock.advance(2'000);
         laptop.create("Made on the laptop");
       },
       {"Draft|1500|pending", "Made on the desktop|1500|pending",
        "Made on the laptop|1500|pending"}},
      {"clock skew: an edit made after seeing the other's wins, though its clock is behind",
       [](Computer& laptop, Computer& desktop, const std::string& task) {
         laptop.app.clock.advance(60'000);
         laptop.update(task, {{"title", "Laptop's, first"}});
         deliver(laptop, desktop);
         // The desktop's wall clock reads an hour before the laptop's edit.
         desktop.app.clock.advance(120'000);
         desktop.update(task, {{"title", "Desktop's, after seeing it"}});
       },
       {"Desktop's, after seeing it|1500|pending"},
       kHour},
  };
  for (const Case& c : cases) {
    for (const bool laptop_first : {true, false}) {
      SCOPED_TRACE(c.name + (laptop_first ? ", laptop heard first" : ", desktop heard first"));
      Computer laptop;
      Computer desktop(laptop.app.clock.now_ms() - c.desktop_behind + 50);
      const std::string task = laptop.create("Draft");
      deliver(laptop, desktop);
      ASSERT_EQ(described(desktop.tasks()), std::vector<std::string>{"Draft|1500|pending"});
      c.offline(laptop, desktop, task);
      if (laptop_first) {
        deliver_both_ways(desktop, laptop);
      } else {
        deliver_both_ways(laptop, desktop);
      }
      EXPECT_EQ(described(laptop.tasks()), c.expected);
      EXPECT_EQ(laptop.tasks(), desktop.tasks());
      // The store holds the merged list, in its usual form.
      EXPECT_EQ(testing::stored(laptop.app)["tasks"], laptop.tasks());
      EXPECT_EQ(testing::stored(desktop.app)["tasks"], desktop.tasks());
      EXPECT_TRUE(laptop.warnings().empty()) << laptop.app.errors.str();
      EXPECT_TRUE(desktop.warnings().empty()) << desktop.app.errors.str();
    }
  }
}

TEST(SyncServiceTest, ATaskMadeOnOneAppearsOnTheOtherAndTheWindowsHear) {
  Computer laptop;
  Computer desktop;
  // The timer loop rests until the next reminder it knows of.
  int timer_loop_woken = 0;
  desktop.app.app->context().wake_timer_loop = [&] { ++timer_loop_woken; };
  laptop.create("Buy milk");
  desktop.app.os->clear_events();
  deliver(laptop, desktop);
  const std::vector<std::string> names = testing::event_names(*desktop.app.os);
  ASSERT_EQ(names, (std::vector<std::string>{"tasks:changed", "sync:changed"}));
  EXPECT_EQ(timer_loop_woken, 1) << "a reminder of the new task may be due first";
  EXPECT_EQ(testing::payloads_of(*desktop.app.os, "tasks:changed")[0], desktop.tasks());
  EXPECT_EQ(described(desktop.tasks()), std::vector<std::string>{"Buy milk|1500|pending"});

  // The same files again, and a restart that reads everything anew: nothing
  // moves, nothing is written to the desktop's own log.
  desktop.app.os->clear_events();
  const std::string log = read_file(desktop.log_path());
  deliver(laptop, desktop);
  EXPECT_TRUE(testing::payloads_of(*desktop.app.os, "tasks:changed").empty());
  EXPECT_EQ(timer_loop_woken, 1);
  const Json before = desktop.tasks();
  desktop.app.restart();
  EXPECT_EQ(desktop.tasks(), before);
  EXPECT_EQ(read_file(desktop.log_path()), log);
  // Nothing was ever written into the laptop's folder on the desktop: it is
  // what the laptop wrote.
  for (const char* name : {"changes.jsonl", "snapshot.jsonl", "device.json"}) {
    EXPECT_EQ(read_file(desktop.sync_folder() / laptop.id() / name),
              read_file(laptop.own_folder() / name))
        << name;
  }
}

TEST(SyncServiceTest, FocusSessionsOfBothComputersShowOnBoth) {
  Computer laptop;
  Computer desktop(laptop.app.clock.now_ms() + 7'000);
  const std::string task = laptop.create("Focus here");
  deliver(laptop, desktop);
  laptop.focus(task, 300);
  desktop.focus(task, 120);
  desktop.app.os->clear_events();
  deliver_both_ways(laptop, desktop);
  ASSERT_EQ(laptop.history().size(), 2u) << laptop.history().dump();
  EXPECT_EQ(laptop.history(), desktop.history());
  EXPECT_FALSE(testing::payloads_of(*desktop.app.os, "focus_history:changed").empty());
  // Both saw the task in progress; each timer stays its own.
  EXPECT_EQ(described(desktop.tasks()), std::vector<std::string>{"Focus here|1500|in_progress"});
  laptop.app.ok("start_timer", {{"input", {{"taskId", task}, {"duration", nullptr}}}});
  deliver(laptop, desktop);
  EXPECT_EQ(desktop.app.ok("get_timer_state")["status"], "idle");
}

TEST(SyncServiceTest, ATaskDeletedElsewhereEndsTheSessionRunningOnIt) {
  Computer laptop;
  Computer desktop;
  const std::string task = laptop.create("Soon gone");
  deliver(laptop, desktop);
  desktop.app.ok("start_timer", {{"input", {{"taskId", task}, {"duration", 600}}}});
  desktop.app.clock.advance(5'000);
  laptop.app.clock.advance(10'000);
  laptop.app.ok("delete_task", {{"id", task}});
  desktop.app.os->clear_events();
  deliver(laptop, desktop);
  EXPECT_TRUE(desktop.tasks().empty());
  EXPECT_EQ(desktop.app.ok("get_timer_state")["status"], "idle");
  EXPECT_EQ(testing::event_names(*desktop.app.os),
            (std::vector<std::string>{"timer:state_changed", "tasks:changed", "sync:changed"}));
  // The five seconds focused are recorded, and reach the laptop.
  deliver(desktop, laptop);
  ASSERT_EQ(laptop.history().size(), 1u);
  EXPECT_EQ(laptop.history()[0]["focusedSecs"], 5);
}

// Half-delivered, damaged and later-format files are skipped with one
// warning each and read again when they change; the synchroniser's
// temporary files are never read.
TEST(SyncServiceTest, WhatIsNotWholeYetWaitsWithOneWarning) {
  Computer laptop;
  Computer desktop;
  laptop.create("First");
  laptop.create("Second");
  const std::string log = read_file(laptop.log_path());
  const size_t second_line = log.rfind('\n', log.size() - 2) + 1;
  // Up to the middle of the second task's line.
  deliver(laptop, desktop, second_line + 30);
  EXPECT_EQ(described(desktop.tasks()), std::vector<std::string>{"First|1500|pending"});
  ASSERT_EQ(desktop.warnings().size(), 1u) << desktop.app.errors.str();
  EXPECT_NE(desktop.warnings()[0].find("incomplete line"), std::string::npos);
  deliver(laptop, desktop, second_line + 30);
  EXPECT_EQ(desktop.warnings().size(), 1u) << "reported once";
  deliver(laptop, desktop);
  EXPECT_EQ(described(desktop.tasks()),
            (std::vector<std::string>{"First|1500|pending", "Second|1500|pending"}));

  // A temporary file of the synchroniser holding garbage: never looked at.
  const auto laptop_there = desktop.sync_folder() / laptop.id();
  testing::write_file(laptop_there / "~syncthing~changes.jsonl.tmp", "garbage");
  testing::write_file(laptop_there / ".syncthing.changes.jsonl.tmp", "garbage");
  desktop.app.os->change_files({laptop_there / "~syncthing~changes.jsonl.tmp",
                                laptop_there / ".syncthing.changes.jsonl.tmp"});
  desktop.run_loop();
  EXPECT_EQ(desktop.warnings().size(), 1u);

  // A damaged line among good ones: the good ones are taken.
  laptop.create("Third");
  std::string damaged = read_file(laptop.log_path());
  damaged.insert(damaged.rfind('\n', damaged.size() - 2) + 1, "{\"device\": 17}\n");
  testing::write_as_synchroniser(laptop_there / "changes.jsonl", damaged);
  desktop.app.os->change_files({laptop_there / "changes.jsonl"});
  desktop.run_loop();
  EXPECT_EQ(desktop.tasks().size(), 3u);
  ASSERT_EQ(desktop.warnings().size(), 2u) << desktop.app.errors.str();
  EXPECT_NE(desktop.warnings()[1].find("skipped line"), std::string::npos);

  // A log from a later version: skipped, once, until it changes.
  testing::write_as_synchroniser(laptop_there / "changes.jsonl", R"({"format":2,"device":"x"})"
                                                                 "\n{\"whatever\":1}\n");
  desktop.app.os->change_files({laptop_there / "changes.jsonl"});
  desktop.run_loop();
  desktop.app.os->change_files({laptop_there / "changes.jsonl"});
  desktop.run_loop();
  ASSERT_EQ(desktop.warnings().size(), 3u) << desktop.app.errors.str();
  EXPECT_NE(desktop.warnings()[2].find("later version"), std::string::npos);
  EXPECT_EQ(desktop.tasks().size(), 3u) << "what it brought before stays";
}

// A computer whose folder disappears (removed from the sync folder) keeps
// what it brought, on this computer and, through this computer's snapshot,
// on computers that never saw its folder.
TEST(SyncServiceTest, AComputerThatLeavesKeepsWhatItBrought) {
  Computer laptop;
  Computer desktop;
  laptop.create("From the laptop");
  deliver(laptop, desktop);
  const auto laptop_there = desktop.sync_folder() / laptop.id();
  std::filesystem::remove_all(laptop_there);
  desktop.app.os->change_files({laptop_there});
  desktop.run_loop();
  EXPECT_EQ(described(desktop.tasks()), std::vector<std::string>{"From the laptop|1500|pending"});
  desktop.app.restart();
  EXPECT_EQ(described(desktop.tasks()), std::vector<std::string>{"From the laptop|1500|pending"});
  // A third computer that only ever sees the desktop's folder.
  Computer tablet;
  deliver(desktop, tablet);
  EXPECT_EQ(described(tablet.tasks()), std::vector<std::string>{"From the laptop|1500|pending"});
}

// The first start with a sync folder records the list and the history the
// computer already had; a computer joining later gets them.
TEST(SyncServiceTest, WhatWasThereBeforeSyncIsShared) {
  Computer desktop;
  testing::HeadlessApp old_laptop(/*start=*/false);
  StorageData data;
  data.tasks = {
      Task{"11111111-1111-4111-8111-111111111111", "Old task", "09:00", "2026-12-01", 900,
           1'700'000'000'000, std::nullopt, TaskStatus::Pending},
      Task{"22222222-2222-4222-8222-222222222222", "Old, done", std::nullopt, std::nullopt, 1500,
           1'700'000'000'001, 1'700'000'100'000, TaskStatus::Completed}};
  std::filesystem::create_directories(old_laptop.data_folder());
  ASSERT_TRUE(JsonStore(old_laptop.data_folder() / "vyn_store.json").save(data));
  testing::write_file(
      old_laptop.data_folder() / "focus_sessions.json",
      R"({"sessions": [{"taskId": "11111111-1111-4111-8111-111111111111",)"
      R"( "taskTitle": "Old task", "startTime": 1764990000000,)"
      R"( "endTime": 1764990900000, "focusedSecs": 900, "outcome": "completed"}]})");
  const std::string store_before = read_file(old_laptop.data_folder() / "vyn_store.json");
  ASSERT_TRUE(old_laptop.start()) << old_laptop.errors.str();
  // Nothing moved on the computer itself.
  EXPECT_EQ(read_file(old_laptop.data_folder() / "vyn_store.json"), store_before);
  EXPECT_EQ(old_laptop.ok("get_tasks"), to_json(data.tasks));

  // The joining computer: the laptop's folder delivered to it.
  const std::string laptop_id = old_laptop.ok("get_sync_status")["deviceId"];
  const auto from = old_laptop.data_folder() / "sync" / laptop_id;
  std::vector<std::filesystem::path> changed = {desktop.sync_folder() / laptop_id};
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    testing::write_as_synchroniser(desktop.sync_folder() / laptop_id / entry.path().filename(),
                                   read_file(entry.path()));
    changed.push_back(desktop.sync_folder() / laptop_id / entry.path().filename());
  }
  desktop.app.os->change_files(changed);
  desktop.run_loop();
  EXPECT_EQ(desktop.tasks(), to_json(data.tasks));
  EXPECT_EQ(desktop.history().size(), 1u);
}

TEST(SyncServiceTest, TheLogStaysSmall) {
  Computer laptop;
  Computer desktop;
  const std::string task = laptop.create("Renamed often");
  for (int k = 0; k < 1'100; ++k) {
    laptop.update(task, {{"title", "Name " + std::to_string(k)}});
    if (k % 50 == 0) laptop.run_loop();
  }
  // Compacted on the way: the snapshot holds the one task, the log what
  // came after it.
  EXPECT_LT(read_file(laptop.log_path()).size(), 60'000u);
  deliver(laptop, desktop);
  EXPECT_EQ(described(desktop.tasks()), std::vector<std::string>{"Name 1099|1500|pending"});
}

// The store is written before the log: a program that stopped in between (or
// an older vyn that wrote only the store) leaves the store ahead. The next
// start records what only the store has, and the other computer gets it;
// what the other computer changed meanwhile is not undone.
TEST(SyncServiceTest, WhatOnlyTheStoreHasIsRecordedAtTheNextStart) {
  Computer laptop;
  Computer desktop;
  laptop.create("Report");
  const std::string call = laptop.create("Call");
  deliver(laptop, desktop);
  desktop.app.clock.advance(5'000);
  desktop.update(call, {{"duration", 300}});

  laptop.app.app.reset();
  Json store = testing::stored(laptop.app);
  store["tasks"][0]["title"] = "Report, renamed before the log was written";
  store["tasks"][1]["scheduledTime"] = "11:00";
  testing::write_file(laptop.app.data_folder() / "vyn_store.json", store.dump(2));
  // The desktop's change arrives while the laptop is off.
  testing::copy_folder(desktop, laptop);
  laptop.app.restart();

  deliver_both_ways(laptop, desktop);
  for (Computer* computer : {&laptop, &desktop}) {
    const Json tasks = computer->tasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]["title"], "Report, renamed before the log was written");
    EXPECT_EQ(tasks[1]["scheduledTime"], "11:00");
    EXPECT_EQ(tasks[1]["duration"], 300) << "the desktop's change stands";
  }
}

// The log's writes go through the file system the service was given: an
// append that fails half-way leaves the change to the next snapshot, which
// writes it with everything else (the torn half line goes with the old log),
// and a log that could not be synced is synced again at the next round.
TEST(SyncServiceTest, AFailedAppendOrSyncOfTheLogIsMadeGoodLater) {
  using Fail = testing::FailingFileSystem::Fail;
  testing::TempDir data;
  ManualClock clock(1'765'000'000'000);
  std::ostringstream warnings;
  testing::FailingFileSystem files;
  const auto sync = SyncService::open(data.path(), clock, warnings, {}, files);
  (void)sync->start({}, StoreRead::Loaded, {});
  SharedTasks list;
  sync->adopt(list);
  EXPECT_FALSE(sync->upkeep());  // the first snapshot and log
  const auto own_folder = data / "sync" / sync->status()["deviceId"].get<std::string>();
  const auto held = [&] {
    std::vector<std::string> titles;
    for (const Task& task : testing::reference_merge({own_folder}).tasks()) {
      titles.push_back(task.title);
    }
    return titles;
  };
  const auto add = [&](const std::string& title) {
    Task task;
    task.id = title + "-id";
    task.title = title;
    task.created_at = clock.now_ms();
    list.push_back(std::make_shared<const Task>(std::move(task)));
    sync->tasks_saved(list);
  };

  files.fail = Fail::Append;
  add("Written later");
  EXPECT_NE(warnings.str().find("Could not write to"), std::string::npos) << warnings.str();
  EXPECT_TRUE(sync->status()["problem"].is_string());
  EXPECT_EQ(held(), std::vector<std::string>{});
  files.fail = Fail::Nothing;
  add("Next");  // left for the snapshot too: one is due
  EXPECT_FALSE(sync->upkeep());
  EXPECT_TRUE(sync->status()["problem"].is_null());
  EXPECT_EQ(held(), (std::vector<std::string>{"Written later", "Next"}));

  files.fail = Fail::Sync;
  add("Synced later");
  EXPECT_TRUE(sync->upkeep()) << "the loop comes back for the sync";
  files.fail = Fail::Nothing;
  EXPECT_FALSE(sync->upkeep());
  EXPECT_EQ(held(), (std::vector<std::string>{"Written later", "Next", "Synced later"}));
}

// A snapshot that cannot be written, at whichever step, leaves the files
// another computer reads as they were (no half snapshot, no temporary file
// left beside them), says so in the status and brings the loop back; the
// task and the focus session made meanwhile are written once the disk works.
TEST(SyncServiceTest, AFailedSnapshotLeavesTheOldFilesAndIsWrittenLater) {
  using Fail = testing::FailingFileSystem::Fail;
  struct Case {
    std::string name;
    Fail fail;
    // The titles another computer reads from the sync folder meanwhile.
    std::vector<std::string> read_meanwhile;
  };
  const Case cases[] = {
      {"the snapshot cannot be made", Fail::Open, {"Before"}},
      {"the disk fills up half-way", Fail::Write, {"Before"}},
      {"the snapshot cannot be synced", Fail::Sync, {"Before"}},
      {"the snapshot cannot be renamed into place", Fail::Rename, {"Before"}},
      // Renamed, but its folder not on the disk: the whole new snapshot is
      // read; the log is not started anew until the folder is synced.
      {"the folder cannot be synced", Fail::FolderSync, {"Before", "During"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Fail fail = test.fail;
    testing::TempDir data;
    ManualClock clock(1'765'000'000'000);
    std::ostringstream warnings;
    testing::FailingFileSystem files;
    const auto sync = SyncService::open(data.path(), clock, warnings, {}, files);
    (void)sync->start({}, StoreRead::Loaded, {});
    SharedTasks list;
    sync->adopt(list);
    const auto own_folder = data / "sync" / sync->status()["deviceId"].get<std::string>();
    const auto add = [&](const std::string& title) {
      Task task;
      task.id = title + "-id";
      task.title = title;
      task.created_at = clock.now_ms();
      list.push_back(std::make_shared<const Task>(std::move(task)));
      sync->tasks_saved(list);
    };
    const auto held = [&] {
      const DayPlanMerge plan = testing::reference_merge({own_folder});
      std::vector<std::string> titles;
      for (const Task& task : plan.tasks()) titles.push_back(task.title);
      return std::pair(titles, plan.sessions().size());
    };
    const auto file_names = [&] {
      std::set<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(own_folder)) {
        names.insert(entry.path().filename().string());
      }
      return names;
    };
    add("Before");
    EXPECT_FALSE(sync->upkeep());
    const std::set<std::string> written_names = file_names();

    files.fail = fail;
    sync->compact_soon();
    add("During");
    clock.advance(1'500'000);
    sync->session_recorded(FocusSession{.task_id = "During-id",
                                        .task_title = "During",
                                        .start_time = clock.now_ms() - 1'500'000,
                                        .end_time = clock.now_ms(),
                                        .focused_secs = 1'500});
    EXPECT_TRUE(sync->upkeep()) << "the loop comes back for the snapshot";
    EXPECT_TRUE(sync->status()["problem"].is_string());
    EXPECT_EQ(held().first, test.read_meanwhile);
    EXPECT_EQ(file_names(), written_names);
    EXPECT_TRUE(sync->upkeep()) << "still failing: still coming back";

    files.fail = Fail::Nothing;
    EXPECT_FALSE(sync->upkeep());
    EXPECT_TRUE(sync->status()["problem"].is_null());
    EXPECT_EQ(held(), std::pair(std::vector<std::string>{"Before", "During"}, size_t{1}));
    EXPECT_EQ(file_names(), written_names);
  }
}

}  // namespace
}  // namespace vyn
