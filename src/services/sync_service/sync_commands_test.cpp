/*
 * Runs the sync commands through whole app instances and checks their answers together with the
 * files written and the events sent. Changes travel between computers when a test carries the
 * files across, either with deliver() or by writing them as a synchroniser would. Cases that must
 * fail also check what has to stay the same, such as the folder in use, the tasks or the absence
 * of events.
 */
#include "services/sync_service/sync_commands.h"

#include <gtest/gtest.h>

#include "services/sync_service/sync_test_support.h"
#include "services/task_service/task_test_support.h"

namespace vyn {
namespace {

using testing::Computer;
using testing::deliver;
using testing::read_file;

TEST(SyncCommandsTest, TheStatusNamesThisComputerAndTheOthersWithTheirLastChange) {
  Computer laptop;
  // The desktop's clock starts a minute ahead, so the last change listed for the laptop can be
  // told from a time taken on the desktop.
  Computer desktop(laptop.app.clock.now_ms() + 60'000);
  const Json first = desktop.app.ok("get_sync_status");
  EXPECT_EQ(first["folder"], os::utf8_of(desktop.sync_folder()));
  EXPECT_EQ(first["defaultFolder"], first["folder"]);
  EXPECT_EQ(first["isDefault"], true);
  EXPECT_TRUE(is_device_id(first["deviceId"].get<std::string>()));
  EXPECT_FALSE(first["deviceName"].get<std::string>().empty());
  EXPECT_EQ(first["problem"], nullptr);
  EXPECT_EQ(first["devices"], Json::array());
  // "sync.json" in the data folder keeps who this computer is.
  const Json identity = Json::parse(read_file(desktop.app.data_folder() / "sync.json"));
  EXPECT_EQ(identity["deviceId"], first["deviceId"]);
  // The default folder is kept as null, not as its path, although the status spells the path out.
  EXPECT_EQ(identity["folder"], nullptr);

  // Drops the events sent so far, so that those gathered below come from what follows.
  desktop.app.os->clear_events();
  // The spaces around the name are trimmed first, which is why a name of only a space and a tab is
  // refused as empty.
  const Json renamed = laptop.app.ok("set_device_name", {{"name", "  Laptop  "}});
  EXPECT_EQ(renamed["deviceName"], "Laptop");
  EXPECT_EQ(laptop.app.err("set_device_name", {{"name", " \t "}}),
            Json({{"InvalidInput", "The computer's name cannot be empty"}}));
  laptop.create("From the laptop");
  const uint64_t made_at = laptop.app.clock.now_ms();
  deliver(laptop, desktop);
  const Json status = desktop.app.ok("get_sync_status");
  ASSERT_EQ(status["devices"].size(), 1u) << status.dump();
  EXPECT_EQ(status["devices"][0], Json({{"deviceId", laptop.id()},
                                        {"name", "Laptop"},
                                        {"lastChangeAt", made_at},
                                        {"present", true}}));
  const auto told = testing::payloads_of(*desktop.app.os, "sync:changed");
  ASSERT_FALSE(told.empty());
  // Only the last event is compared, so the test does not fix how many a delivery causes.
  EXPECT_EQ(told.back(), status);
  // The name survives a restart.
  laptop.app.restart();
  EXPECT_EQ(laptop.app.ok("get_sync_status")["deviceName"], "Laptop");
}

TEST(SyncCommandsTest, AnotherFolderMustBeAFullPathToAFolderOfItsOwn) {
  Computer computer;
  testing::TempDir elsewhere;
  // A plain file serves two cases below: as the sync folder itself, and as the parent of one.
  // Neither can be made into a folder.
  testing::write_file(elsewhere / "a-file", "x");
  const std::string data = os::utf8_of(computer.app.data_folder());
  struct Case {
    std::string folder;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"relative/folder", "The sync folder must be a full path, starting from the top of the disk"},
      {data,
       "The sync folder cannot be the data folder or hold it: the clipboard history would be "
       "shared too"},
      {os::utf8_of(computer.app.data_folder().parent_path()),
       "The sync folder cannot be the data folder or hold it: the clipboard history would be "
       "shared too"},
      {data + "/notes/sync", "The sync folder cannot be inside the notes folder"},
      {os::utf8_of(elsewhere / "a-file"), "Cannot use " + os::utf8_of(elsewhere / "a-file")},
      {os::utf8_of(elsewhere / "a-file" / "below"), "Cannot use"},
  };
  for (const Case& c : cases) {
    const Json error = computer.app.err("set_sync_folder", {{"folder", c.folder}});
    ASSERT_TRUE(error.contains("InvalidInput")) << c.folder << ": " << error.dump();
    // Looks for a part of the message, so the last cases need not spell out what the system adds
    // to it.
    EXPECT_NE(error["InvalidInput"].get<std::string>().find(c.error), std::string::npos)
        << c.folder << ": " << error.dump();
  }
  // After all the refusals the default folder is still in use, so a refused folder must not be
  // kept.
  EXPECT_EQ(computer.app.ok("get_sync_status")["isDefault"], true);
}

// Moving to another folder writes this computer's whole plan there and
// reads the computers already in it; the old folder is left as it was.
TEST(SyncCommandsTest, MovingToAnotherFolderCarriesThePlanThere) {
  Computer laptop;
  Computer desktop;
  const std::string task = desktop.create("On the desktop");
  deliver(desktop, laptop);
  laptop.create("On the laptop");
  // Read before the move, to show afterwards that the move wrote nothing more to the old log.
  const std::string old_log = read_file(laptop.log_path());

  // A shared folder holding the desktop's files already, with a trailing
  // separator as people type it.
  testing::TempDir shared;
  const auto folder = shared / "Sync" / "vyn";
  // Copies the desktop's files before the rename below, so the laptop first finds the old title
  // here and the rename reaches it later as a separate change.
  for (const auto& entry : std::filesystem::directory_iterator(desktop.own_folder())) {
    testing::write_as_synchroniser(folder / desktop.id() / entry.path().filename(),
                                   read_file(entry.path()));
  }
  desktop.update(task, {{"title", "Renamed on the desktop"}});
  // The separator at the end must be gone from the status and from "sync.json", as both are
  // compared with the path without it.
  const Json status = laptop.app.ok("set_sync_folder", {{"folder", os::utf8_of(folder) + "/"}});
  EXPECT_EQ(status["folder"], os::utf8_of(folder));
  EXPECT_EQ(status["isDefault"], false);
  EXPECT_EQ(read_file(laptop.log_path()), old_log) << "the old folder is left alone";
  // Each computer writes in a folder named by its own id, so the laptop's files lie beside the
  // desktop's.
  const auto moved = folder / laptop.id();
  EXPECT_TRUE(std::filesystem::exists(moved / "snapshot.jsonl"));
  EXPECT_TRUE(std::filesystem::exists(moved / "changes.jsonl"));
  EXPECT_TRUE(std::filesystem::exists(moved / "device.json"));
  EXPECT_EQ(Json::parse(read_file(laptop.app.data_folder() / "sync.json"))["folder"],
            os::utf8_of(folder));

  // The desktop's later rename arrives there.
  testing::write_as_synchroniser(folder / desktop.id() / "changes.jsonl",
                                 read_file(desktop.log_path()));
  // Reports the new log as a changed file and runs the loop, so the laptop has taken it in before
  // its tasks are read.
  laptop.app.os->change_files({folder / desktop.id() / "changes.jsonl"});
  laptop.run_loop();
  std::vector<std::string> titles;
  for (const Json& listed : laptop.tasks()) titles.push_back(listed["title"]);
  // The renamed task stays first: a new title changes the task in place and does not move it
  // behind the later one.
  EXPECT_EQ(titles, (std::vector<std::string>{"Renamed on the desktop", "On the laptop"}));

  // A computer reading only the new folder gets both tasks.
  testing::HeadlessApp third(/*start=*/false);
  // The app was not started yet because "sync.json" must be in place first; start-up takes the id
  // and the folder from it.
  std::filesystem::create_directories(third.data_folder());
  testing::write_file(third.data_folder() / "sync.json", Json({{"deviceId", "thirdccccccc2"},
                                                               {"deviceName", "Third"},
                                                               {"folder", os::utf8_of(folder)}})
                                                             .dump());
  ASSERT_TRUE(third.start()) << third.errors.str();
  // Compares the whole lists, so the order and the other fields must agree too, not just the
  // titles.
  EXPECT_EQ(third.ok("get_tasks"), laptop.tasks());

  // And back to the default folder.
  EXPECT_EQ(laptop.app.ok("set_sync_folder", {{"folder", nullptr}})["isDefault"], true);
  // After the restart the folder comes from what was saved, so this also checks that the return to
  // the default was written down.
  laptop.app.restart();
  EXPECT_EQ(laptop.app.ok("get_sync_status")["folder"], os::utf8_of(laptop.sync_folder()));
  EXPECT_EQ(laptop.tasks().size(), 2u);
}

// A sync folder that cannot be used leaves the day plan as it is on this
// computer, says why, and changes nothing else.
TEST(SyncCommandsTest, AnUnusableSyncFolderLeavesTheDayPlanAlone) {
  testing::HeadlessApp app(/*start=*/false);
  testing::TempDir elsewhere;
  // A file stands where the sync folder should be, so the folder can be neither opened nor made.
  testing::write_file(elsewhere / "not-a-folder", "x");
  std::filesystem::create_directories(app.data_folder());
  testing::write_file(app.data_folder() / "sync.json",
                      Json({{"deviceId", "brokenddddd23"},
                            {"deviceName", "Broken"},
                            {"folder", os::utf8_of(elsewhere / "not-a-folder")}})
                          .dump());
  // Start-up must succeed in spite of the folder; the trouble shows up in the error output and in
  // the status's "problem" instead.
  ASSERT_TRUE(app.start()) << app.errors.str();
  EXPECT_NE(app.errors.str().find("[vyn Sync Warning] The sync folder cannot be used"),
            std::string::npos)
      << app.errors.str();
  const Json status = app.ok("get_sync_status");
  EXPECT_NE(status["problem"].get<std::string>().find("cannot be used"), std::string::npos);
  app.ok("create_task", {{"input", {{"title", "Still works"}}}});
  EXPECT_EQ(app.ok("get_tasks").size(), 1u);
  // The file in the way must be neither replaced nor written to.
  EXPECT_EQ(read_file(elsewhere / "not-a-folder"), "x");

  // A folder that can be used: what was made meanwhile goes there too.
  const Json fixed = app.ok("set_sync_folder", {{"folder", os::utf8_of(elsewhere / "sync")}});
  EXPECT_EQ(fixed["problem"], nullptr);
  // Builds a plan from the files in the new folder alone and compares it with the app's tasks. The
  // task made while the folder was unusable must therefore have been written there by the move.
  const DayPlanMerge there = testing::reference_merge({elsewhere / "sync" / "brokenddddd23"});
  EXPECT_EQ(to_json(there.tasks()), app.ok("get_tasks"));
}

// The desktop's folder dialog, played by the test: each answer of the
// person, and what the command makes of it.
TEST(SyncCommandsTest, TheFolderDialogMovesToTheChosenFolderOrChangesNothing) {
  using Kind = FolderAnswer::Kind;
  testing::TempDir elsewhere;
  testing::write_file(elsewhere / "a-file", "x");
  struct Case {
    std::string name;
    // There are two layers here: the outer one is empty when no dialog is set up, while the inner
    // one holds either the person's answer or the dialog's own failure.
    std::optional<Outcome<FolderAnswer>> answer;  // nullopt: no dialog on this system
    std::string outcome;                          // empty: the command fails
    std::string error_kind;                       // when it fails, and a part of its text
    std::string error_text;
  };
  const Case cases[] = {
      {"no dialog here", std::nullopt, "unavailable"},
      {"cancelled", FolderAnswer{Kind::kCancelled, {}}, "cancelled"},
      {"chosen", FolderAnswer{Kind::kChosen, elsewhere / "Sync" / "vyn"}, "chosen"},
      {"a file chosen", FolderAnswer{Kind::kChosen, elsewhere / "a-file"}, "", "InvalidInput",
       "Cannot use " + os::utf8_of(elsewhere / "a-file")},
      {"a relative path", FolderAnswer{Kind::kChosen, "Sync"}, "", "InvalidInput",
       "The sync folder must be a full path, starting from the top of the disk"},
      {"the dialog refused", Outcome<FolderAnswer>(failure("a folder dialog is open already")), "",
       "WindowError", "The folder dialog could not be used: a folder dialog is open already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new computer for each case, so that the folder chosen in one is not where the next one
    // starts.
    Computer computer;
    const Json before = computer.app.ok("get_sync_status");
    // With no dialog set up, the platform answers that it has none, and the command turns that
    // into "unavailable" rather than an error.
    if (c.answer) {
      computer.app.os->simulate_folder_dialog(
          [answer = *c.answer](const FolderQuestion&) { return answer; });
    }
    computer.app.os->clear_events();
    // Gathers the events anew at each call, so it can be defined before the command runs.
    const auto told = [&] { return testing::payloads_of(*computer.app.os, "sync:changed"); };

    if (c.outcome.empty()) {
      const Json error = computer.app.err("choose_sync_folder");
      ASSERT_TRUE(error.contains(c.error_kind)) << error.dump();
      EXPECT_NE(error[c.error_kind].get<std::string>().find(c.error_text), std::string::npos)
          << error.dump();
      // The whole status is compared, so a failed move must leave the folder, the name and the
      // problem as they were.
      EXPECT_EQ(computer.app.ok("get_sync_status"), before);
      EXPECT_TRUE(told().empty());
      continue;
    }
    const Json answer = computer.app.ok("choose_sync_folder");
    EXPECT_EQ(answer["outcome"], c.outcome) << answer.dump();
    const std::vector<FolderQuestion> asked = computer.app.os->folder_questions();
    // The question is recorded even when there is no dialog to show it, so this holds for that
    // case as well.
    ASSERT_EQ(asked.size(), 1u);
    // The sync folder exists by now, so the dialog opens at the folder itself and not at one above
    // it.
    EXPECT_EQ(asked[0], (FolderQuestion{"Choose the sync folder", computer.sync_folder()}));
    if (c.outcome != "chosen") {
      EXPECT_EQ(answer["status"], before);
      EXPECT_TRUE(told().empty());
      continue;
    }
    // As set_sync_folder moves: the plan is written there, and every window told.
    const std::filesystem::path folder = elsewhere / "Sync" / "vyn";
    EXPECT_EQ(answer["status"]["folder"], os::utf8_of(folder));
    EXPECT_EQ(answer["status"]["isDefault"], false);
    EXPECT_EQ(answer["status"], computer.app.ok("get_sync_status"));
    EXPECT_TRUE(std::filesystem::exists(folder / computer.id() / "device.json"));
    EXPECT_EQ(Json::parse(read_file(computer.app.data_folder() / "sync.json"))["folder"],
              os::utf8_of(folder));
    // One move sends one event, and it carries the same status as the answer.
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told().back(), answer["status"]);
  }
}

// A sync folder that is gone (its disk unmounted, say): the dialog opens at
// the nearest folder above it that is still there.
TEST(SyncCommandsTest, TheFolderDialogOpensAtTheNearestFolderThatIsThere) {
  Computer computer;
  testing::TempDir elsewhere;
  computer.app.ok("set_sync_folder", {{"folder", os::utf8_of(elsewhere / "disk" / "sync")}});
  // The move above made these folders. Removing "disk" takes "sync" with it, so the search has to
  // climb two steps, from "disk/sync" past "disk" to the temporary folder.
  std::filesystem::remove_all(elsewhere / "disk");
  // The person cancels, since only the question matters here and the answer should move nothing.
  computer.app.os->simulate_folder_dialog([](const FolderQuestion&) {
    return FolderAnswer{FolderAnswer::Kind::kCancelled, {}};
  });
  EXPECT_EQ(computer.app.ok("choose_sync_folder")["outcome"], "cancelled");
  const std::vector<FolderQuestion> asked = computer.app.os->folder_questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].start, elsewhere.path());
}

}  // namespace
}  // namespace vyn
