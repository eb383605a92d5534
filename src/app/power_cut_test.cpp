// Power cuts: whatever the app answered as done is still there after the
// machine lost power and started again, and no file it keeps is left
// damaged (after LevelDB's db/fault_injection_test.cc).
//
// The whole app runs on the headless platform over a PowerCutFileSystem.
// For each sequence of changes in the table, the power goes off before
// every step the sequence takes in turn (each create, write, sync, close,
// rename, remove, folder creation, folder sync), and the disk is left as a
// power cut would leave it: each file with the bytes of its last sync, each
// folder with the names of its last sync, plus any first part of the name
// changes made since (a journal may have reached the disk before the data).
// The app then starts over what survived. Every change answered before the
// cut must be there, the change that was cut off either wholly there or not
// at all in each part of the data (tasks, timer, floating window position,
// notes, clipboard history, settings, focus history, and the day plan that
// another computer would read from the sync folder), and every data file
// must be whole.
//
// The sync folder's change log is appended to without a sync and put on the
// disk a moment later by the sync loop, so a cut may also leave none, half
// or all of its unsynced end: the restart must read no line of it as
// damaged (only its last line may be cut short, which the reader leaves for
// later), and what the sync folder holds after the restart's reconcile must
// be the list and the sessions the app shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/files.h"
#include "common/strict_json.h"
#include "services/clipboard_service/clipboard_file.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "services/focus_history/focus_history.h"
#include "services/note_service/note_folder_rules.h"
#include "services/note_service/note_records.h"
#include "services/sync_service/change_file_reader.h"
#include "services/sync_service/day_plan_merge.h"
#include "services/sync_service/sync_service.h"
#include "services/sync_service/sync_tick.h"
#include "storage/json_store.h"
#include "storage/records.h"
#include "support/power_cut_file_system.h"
#include "support/test_support.h"
#include "support/without_syncs_file_system.h"

namespace vyn {
namespace {

using testing::PowerCutFileSystem;
using testing::read_file;
using testing::TempDir;
using testing::WithoutSyncs;

constexpr uint64_t kStartMs = 1'765'000'000'000;

// --- The wrapper itself ------------------------------------------------------

TEST(PowerCutFileSystemTest, OnlyWhatWasSyncedSurvives) {
  TempDir root;
  testing::write_file(root / "kept.json", "on the disk before");
  PowerCutFileSystem files(root.path());
  const auto write = [&](const std::string& name, const std::string& bytes, bool sync) {
    auto file = files.create_file(root / name, os::IfExists::Truncate);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->write(bytes));
    if (sync) {
      ASSERT_TRUE((*file)->sync());
    }
    ASSERT_TRUE((*file)->close());
  };
  write("synced.tmp", "synced bytes", true);
  write("unsynced.tmp", "unsynced bytes", false);
  ASSERT_TRUE(files.replace(root / "synced.tmp", root / "kept.json"));
  EXPECT_EQ(read_file(root / "kept.json"), "synced bytes");  // the running system sees it all
  EXPECT_EQ(files.unsynced_name_changes(), 3u);

  struct Case {
    size_t kept_name_changes;
    std::optional<std::string> kept, synced, unsynced;  // nullopt: no such file
  };
  const Case cases[] = {
      // No name change reached the disk: the old file, no new ones.
      {0, "on the disk before", std::nullopt, std::nullopt},
      // The two new names did, not the rename; the unsynced file is empty.
      {2, "on the disk before", "synced bytes", ""},
      // All of them: the synced file's bytes under the old name.
      {3, "synced bytes", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    TempDir after;
    files.write_what_survives(c.kept_name_changes, after.path());
    const auto found = [&](const std::string& name) -> std::optional<std::string> {
      if (!std::filesystem::exists(after / name)) return std::nullopt;
      return read_file(after / name);
    };
    EXPECT_EQ(found("kept.json"), c.kept) << c.kept_name_changes;
    EXPECT_EQ(found("synced.tmp"), c.synced) << c.kept_name_changes;
    EXPECT_EQ(found("unsynced.tmp"), c.unsynced) << c.kept_name_changes;
  }

  // A folder's sync puts its names on the disk; a folder that is not on the
  // disk takes what it holds with it.
  ASSERT_TRUE(files.sync_folder(root.path()));
  EXPECT_EQ(files.unsynced_name_changes(), 0u);
  ASSERT_TRUE(files.create_folder(root / "new"));
  write("new/note.md", "text", true);
  ASSERT_TRUE(files.sync_folder(root / "new"));
  {
    TempDir after;
    files.write_what_survives(0, after.path());
    EXPECT_EQ(read_file(after / "kept.json"), "synced bytes");
    EXPECT_EQ(read_file(after / "unsynced.tmp"), "");
    EXPECT_FALSE(std::filesystem::exists(after / "new"));
  }
  ASSERT_TRUE(files.sync_folder(root.path()));
  {
    TempDir after;
    files.write_what_survives(0, after.path());
    EXPECT_EQ(read_file(after / "new" / "note.md"), "text");
  }
}

// An appended file keeps its synced bytes; of those appended since, a cut
// may leave none, the first half or all.
TEST(PowerCutFileSystemTest, UnsyncedAppendsSurviveNoneInPartOrAll) {
  TempDir root;
  PowerCutFileSystem files(root.path());
  ASSERT_TRUE(files.append_file(root / "log.jsonl", "synced\n"));
  ASSERT_TRUE(files.sync_file(root / "log.jsonl"));
  ASSERT_TRUE(files.sync_folder(root.path()));
  EXPECT_FALSE(files.has_unsynced_appends());
  ASSERT_TRUE(files.append_file(root / "log.jsonl", "appended\n"));
  EXPECT_TRUE(files.has_unsynced_appends());
  EXPECT_EQ(read_file(root / "log.jsonl"), "synced\nappended\n");

  using Appends = PowerCutFileSystem::UnsyncedAppends;
  const std::pair<Appends, std::string> cases[] = {
      {Appends::Lost, "synced\n"},
      {Appends::Half, "synced\nappe"},
      {Appends::Kept, "synced\nappended\n"},
  };
  for (const auto& [appends, survives] : cases) {
    TempDir after;
    files.write_what_survives(0, after.path(), appends);
    EXPECT_EQ(read_file(after / "log.jsonl"), survives);
  }
  // A file written anew is not an appended one: its unsynced bytes are lost.
  auto rewritten = files.create_file(root / "log.jsonl", os::IfExists::Truncate);
  ASSERT_TRUE(rewritten);
  ASSERT_TRUE((*rewritten)->write("written"));
  ASSERT_TRUE((*rewritten)->close());
  EXPECT_FALSE(files.has_unsynced_appends());
  TempDir after;
  files.write_what_survives(0, after.path(), Appends::Kept);
  EXPECT_EQ(read_file(after / "log.jsonl"), "");
  // Appending to a file the record does not know is refused.
  testing::write_file(root / "elsewhere.jsonl", "x\n");
  EXPECT_FALSE(files.append_file(root / "elsewhere.jsonl", "y\n"));
}

TEST(PowerCutFileSystemTest, StepsFailOnceThePowerIsOffAndNothingOutsideItsFolderIsChanged) {
  TempDir root;
  TempDir elsewhere;
  PowerCutFileSystem files(root.path());
  EXPECT_FALSE(files.create_file(elsewhere / "escaped", os::IfExists::Truncate));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "escaped"));
  files.cut_power_before_step(files.steps() + 2);
  auto file = files.create_file(root / "a", os::IfExists::Truncate);
  ASSERT_TRUE(file);
  EXPECT_TRUE((*file)->write("x"));
  EXPECT_FALSE(files.power_was_cut());
  EXPECT_FALSE((*file)->sync());
  EXPECT_TRUE(files.power_was_cut());
  EXPECT_FALSE((*file)->close());
  EXPECT_FALSE(files.create_folder(root / "b"));
  EXPECT_FALSE(std::filesystem::exists(root / "b"));
}

// --- The app ---------------------------------------------------------------------

// The app started on the headless platform over `data_folder`, every change
// to its files going through `files`, its clock at `now_ms`.
class RunningApp {
 public:
  RunningApp(const std::filesystem::path& data_folder, FileSystem& files, uint64_t now_ms)
      : data_folder_(data_folder), clock_(now_ms), os_(clock_, files) {
    os_.set_application_data_folder(data_folder);
    auto started = Application::start(os_.platform(), errors_, BackgroundLoops::Manual);
    if (started) app_ = std::move(*started);
  }
  ~RunningApp() { app_.reset(); }

  bool started() const { return app_ != nullptr; }
  ManualClock& clock() { return clock_; }

  // The answer of a command, or nullopt when it failed.
  std::optional<Json> invoke(std::string_view command, const Json& args = Json::object()) {
    DispatchOutcome outcome = app_->dispatcher().dispatch(command, args);
    if (outcome.kind != DispatchOutcome::Kind::Ok) return std::nullopt;
    return outcome.value.tree();
  }
  // The person copies `text` in another program; the watcher takes it in.
  void copy(const std::string& text) {
    os_.set_clipboard(text);
    (void)clipboard_watch_tick(app_->context());
  }
  // One round of the sync loop, as when a change wakes it: the log put on
  // the disk, compacted when due.
  void sync_round() { (void)sync_tick(app_->context()); }
  // A round that compacts the log into a snapshot, as when it has grown.
  void compact_sync_log() {
    app_->context().state.sync->compact_soon();
    sync_round();
  }
  // The sync warnings written so far, one per line.
  std::vector<std::string> sync_warnings() const {
    std::vector<std::string> lines;
    std::istringstream text(errors_.str());
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with("[vyn Sync Warning]")) lines.push_back(line);
    }
    return lines;
  }

  std::string task_id(const std::string& title) { return id_in("get_tasks", "title", title); }
  std::string note_id(const std::string& title) { return id_in("list_notes", "title", title); }
  std::string item_id(const std::string& content) {
    return id_in("get_clipboard_history", "content", content);
  }

  // What a person finds, part by part: each part is written at once by one
  // file write. Ids (random) and the timer's countdown (which moves with the
  // clock) are left out.
  Json observe() {
    Json found = Json::object();
    found["tasks"] = without_ids(invoke("get_tasks").value_or(nullptr));
    Json timer = invoke("get_timer_state").value_or(nullptr);
    if (timer.is_object()) {
      timer.erase("activeTaskId");
      if (timer["status"] == "running") timer.erase("remainingSecs");
    }
    found["timer"] = timer;
    found["position"] = invoke("get_floating_window_position").value_or(nullptr);
    // Notes by title and text, as a note whose list entry was lost comes
    // back from its file.
    Json notes = Json::array();
    for (const Json& note : invoke("list_notes").value_or(Json::array())) {
      const Json read = invoke("read_note", {{"id", note["id"]}}).value_or(nullptr);
      notes.push_back({{"title", note["title"]},
                       {"content", read.is_object() ? read["content"] : Json(nullptr)}});
    }
    std::sort(notes.begin(), notes.end(),
              [](const Json& a, const Json& b) { return a.dump() < b.dump(); });
    found["notes"] = notes;
    found["clipboard"] =
        without_ids(invoke("get_clipboard_history", {{"query", nullptr}, {"category", nullptr}})
                        .value_or(nullptr));
    found["settings"] = invoke("get_settings").value_or(nullptr);
    Json focus =
        invoke("get_focus_history", {{"from", nullptr}, {"to", nullptr}}).value_or(nullptr);
    for (Json& session : focus) session.erase("taskId");
    found["focus"] = focus;
    // What the sync folder holds changes with the list and the history,
    // each a part of its own.
    Json plan = sync_folder_plan();
    found["sync folder tasks"] = plan["tasks"];
    found["sync folder sessions"] = plan["sessions"];
    return found;
  }

  // The day plan another computer would make of every device folder in the
  // sync folder: {"tasks", "sessions"} in the form the commands answer.
  Json sync_folder_plan() const {
    DayPlanMerge plan;
    std::error_code error;
    const std::filesystem::path folder = data_folder_ / SyncService::kDefaultFolderName;
    for (auto device = std::filesystem::directory_iterator(folder, error);
         !error && device != std::filesystem::directory_iterator(); device.increment(error)) {
      if (!is_device_id(os::utf8_of(device->path().filename()))) continue;
      for (const char* name : {SyncService::kSnapshotFileName, SyncService::kChangesFileName}) {
        const std::filesystem::path path = device->path() / name;
        if (!std::filesystem::exists(path)) continue;
        ChangeFileReader reader;
        for (const DayChange& change : reader.take(read_file(path), name).changes) {
          plan.apply(change);
        }
      }
    }
    Json tasks = Json::array();
    for (const Task& task : plan.tasks()) tasks.push_back(to_json(task));
    std::vector<FocusSession> sessions;
    for (const auto& [id, state] : plan.sessions()) sessions.push_back(state.session);
    std::ranges::sort(sessions, {}, &FocusSession::start_time);
    Json session_list = Json::array();
    for (const FocusSession& session : sessions) {
      Json json = to_json(session);
      json.erase("taskId");
      session_list.push_back(std::move(json));
    }
    return {{"tasks", without_ids(tasks)}, {"sessions", session_list}};
  }

 private:
  std::string id_in(std::string_view list, const char* key, const std::string& value) {
    Json args = Json::object();
    if (list == "get_clipboard_history") args = {{"query", nullptr}, {"category", nullptr}};
    for (const Json& entry : invoke(list, args).value_or(Json::array())) {
      if (entry[key] == value) return entry["id"].get<std::string>();
    }
    return "missing";
  }
  static Json without_ids(Json list) {
    if (list.is_array()) {
      for (Json& entry : list) entry.erase("id");
    }
    return list;
  }

  const std::filesystem::path data_folder_;
  ManualClock clock_;
  HeadlessPlatform os_;
  std::ostringstream errors_;
  std::unique_ptr<Application> app_;
};

// A change a person makes, as the commands a window sends for it.
struct Change {
  std::string what;
  std::function<void(RunningApp&)> make;
};
struct Sequence {
  std::string name;
  std::vector<Change> changes;
};

Json task_input(const std::string& title) {
  return {{"input",
           {{"title", title},
            {"scheduledTime", "09:30"},
            {"scheduledDate", "2026-12-14"},
            {"duration", 1500}}}};
}

// Each note's text starts with its title as a heading: a note whose list
// entry did not reach the disk is taken in again from its file under that
// title.
Json note_input(const std::string& title, const std::string& body) {
  return {{"input", {{"title", title}, {"content", "# " + title + "\n\n" + body}}}};
}

const std::vector<Sequence>& sequences() {
  static const std::vector<Sequence> table = {
      {"task changes",
       {
           {"create a task",
            [](RunningApp& app) { app.invoke("create_task", task_input("Plan")); }},
           {"create another",
            [](RunningApp& app) { app.invoke("create_task", task_input("Write report")); }},
           {"rename the first",
            [](RunningApp& app) {
              app.invoke("update_task",
                         {{"input", {{"id", app.task_id("Plan")}, {"title", "Plan the week"}}}});
            }},
           {"complete the second",
            [](RunningApp& app) {
              app.invoke("complete_task", {{"id", app.task_id("Write report")}});
            }},
           {"delete the first",
            [](RunningApp& app) {
              app.invoke("delete_task", {{"id", app.task_id("Plan the week")}});
            }},
       }},
      {"focus session",
       {
           {"create a task",
            [](RunningApp& app) { app.invoke("create_task", task_input("Focus")); }},
           {"start its timer",
            [](RunningApp& app) {
              app.invoke("start_timer",
                         {{"input", {{"taskId", app.task_id("Focus")}, {"duration", 1500}}}});
            }},
           {"pause after ten minutes",
            [](RunningApp& app) {
              app.clock().advance(600'000);
              app.invoke("pause_timer");
            }},
           {"resume", [](RunningApp& app) { app.invoke("resume_timer"); }},
           {"complete the session",
            [](RunningApp& app) {
              app.clock().advance(300'000);
              app.invoke("complete_timer");
            }},
           {"move the floating timer",
            [](RunningApp& app) {
              app.invoke("set_floating_window_position", {{"x", 40}, {"y", 60}});
            }},
       }},
      {"notes",
       {
           {"create a note",
            [](RunningApp& app) { app.invoke("create_note", note_input("Groceries", "milk")); }},
           {"autosave its text",
            [](RunningApp& app) {
              app.invoke("update_note", {{"input",
                                          {{"id", app.note_id("Groceries")},
                                           {"title", nullptr},
                                           {"content", "# Groceries\n\nmilk, bread"},
                                           {"baseUpdatedAt", nullptr}}}});
            }},
           {"autosave again",
            [](RunningApp& app) {
              app.invoke("update_note", {{"input",
                                          {{"id", app.note_id("Groceries")},
                                           {"title", nullptr},
                                           {"content", "# Groceries\n\nmilk, bread, eggs"},
                                           {"baseUpdatedAt", nullptr}}}});
            }},
           {"create a second note",
            [](RunningApp& app) { app.invoke("create_note", note_input("Ideas", "a tray app")); }},
           {"rename the first",
            [](RunningApp& app) {
              app.invoke("rename_note",
                         {{"input", {{"id", app.note_id("Groceries")}, {"newTitle", "Shopping"}}}});
            }},
           {"delete the second",
            [](RunningApp& app) {
              app.invoke("delete_note", {{"id", app.note_id("Ideas")}});
            }},
       }},
      {"clipboard history",
       {
           {"copy a text", [](RunningApp& app) { app.copy("first copied text"); }},
           {"copy a link", [](RunningApp& app) { app.copy("https://example.com/page"); }},
           {"copy the first again", [](RunningApp& app) { app.copy("first copied text"); }},
           {"give the link a category",
            [](RunningApp& app) {
              app.invoke("update_clipboard_category",
                         {{"id", app.item_id("https://example.com/page")}, {"category", "Work"}});
            }},
           {"delete the first",
            [](RunningApp& app) {
              app.invoke("delete_clipboard_item", {{"id", app.item_id("first copied text")}});
            }},
           {"clear the history", [](RunningApp& app) { app.invoke("clear_clipboard_history"); }},
       }},
      {"day plan sync",
       {
           {"create a task",
            [](RunningApp& app) { app.invoke("create_task", task_input("Plan")); }},
           {"the sync loop puts the log on the disk", [](RunningApp& app) { app.sync_round(); }},
           {"rename it",
            [](RunningApp& app) {
              app.invoke("update_task",
                         {{"input", {{"id", app.task_id("Plan")}, {"title", "Plan the week"}}}});
            }},
           {"create another",
            [](RunningApp& app) { app.invoke("create_task", task_input("Write report")); }},
           {"the sync loop compacts the log into a snapshot",
            [](RunningApp& app) { app.compact_sync_log(); }},
           {"start a focus session on the second",
            [](RunningApp& app) {
              app.invoke(
                  "start_timer",
                  {{"input", {{"taskId", app.task_id("Write report")}, {"duration", 1500}}}});
            }},
           {"complete the session",
            [](RunningApp& app) {
              app.clock().advance(300'000);
              app.invoke("complete_timer");
            }},
           {"the sync loop puts the log on the disk again",
            [](RunningApp& app) { app.sync_round(); }},
           {"complete the first",
            [](RunningApp& app) {
              app.invoke("complete_task", {{"id", app.task_id("Plan the week")}});
            }},
       }},
      {"settings",
       {
           {"turn history off",
            [](RunningApp& app) {
              app.invoke("update_settings", {{"input", {{"history", false}}}});
            }},
           {"turn the sensitive content check off",
            [](RunningApp& app) {
              app.invoke("update_settings", {{"input", {{"sensitiveContent", false}}}});
            }},
           {"turn history on",
            [](RunningApp& app) {
              app.invoke("update_settings", {{"input", {{"history", true}}}});
            }},
       }},
  };
  return table;
}

// What is wrong with the data files in `data_folder`: each one that is there
// must be whole (a file the app writes is never blank).
std::vector<std::string> damaged_files(const std::filesystem::path& data_folder) {
  std::vector<std::string> damaged;
  if (!std::filesystem::exists(data_folder)) return damaged;
  const auto check = [&](const std::filesystem::path& path, auto&& parses) {
    if (!std::filesystem::exists(path)) return;
    const std::string text = read_file(path);
    if (text.empty() || !parses(text))
      damaged.push_back(os::utf8_of(path.filename()) + " is damaged");
  };
  check(data_folder / "vyn_store.json", [&](const std::string&) {
    return JsonStore(data_folder / "vyn_store.json").load().has_value();
  });
  check(data_folder / "notes" / "index.json", [](const std::string& text) {
    auto json = parse_strict_json(text);
    return json && notes_index_from_json(*json).has_value();
  });
  check(data_folder / "clipboard.json",
        [](const std::string& text) { return clipboard_file::parse(text).has_value(); });
  check(data_folder / "settings.json",
        [](const std::string& text) { return parse_strict_json(text).has_value(); });
  check(data_folder / FocusHistory::kFileName,
        [](const std::string& text) { return FocusHistory::parse(text).has_value(); });
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_folder)) {
    if (os::utf8_of(entry.path().filename()).find(".damaged-") != std::string::npos) {
      damaged.push_back(os::utf8_of(entry.path().filename()) + " was kept aside as damaged");
    }
  }
  return damaged;
}

// Whether `found` are the `expected` notes, by title and text. A new note
// (its text in `new_notes`) whose list entry did not reach the disk is taken
// in again from its file, under the title its text gives.
bool same_notes(const Json& found, const Json& expected, const std::set<std::string>& new_notes) {
  if (found.size() != expected.size()) return false;
  const auto by_content = [](const Json& notes) {
    std::vector<Json> sorted(notes.begin(), notes.end());
    std::sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
      return a["content"].dump() < b["content"].dump();
    });
    return sorted;
  };
  const std::vector<Json> found_notes = by_content(found);
  const std::vector<Json> expected_notes = by_content(expected);
  for (size_t index = 0; index < found_notes.size(); ++index) {
    const Json& note = found_notes[index];
    const Json& wanted = expected_notes[index];
    if (note["content"] != wanted["content"]) return false;
    if (note["title"] == wanted["title"]) continue;
    const bool taken_in_again =
        new_notes.contains(note["content"].dump()) && note["content"].is_string() &&
        note["title"] == title_from_text(note["content"].get<std::string>(), "");
    if (!taken_in_again) return false;
  }
  return true;
}

// Whether the changes' syncs reach the file system (the real sequence), or
// are dropped on the way (the sequence before syncs were made, to show that
// this test tells the two apart).
enum class Syncs { Kept, Dropped };

// One run of the sequence's changes with the power cut before step
// `cut_before` (never, when the run takes fewer steps).
struct Run {
  // What the person found after start-up and after each change, while the
  // power was on.
  std::vector<Json> found;
  // The change the power went off in: 0 for start-up, n for the n-th
  // change; nullopt when every change was done.
  std::optional<size_t> cut_in;
  size_t steps = 0;
  uint64_t now_ms = 0;
};

Run run(const Sequence& sequence, PowerCutFileSystem& files, FileSystem& app_files,
        const std::filesystem::path& data_folder, size_t cut_before) {
  Run result;
  files.cut_power_before_step(cut_before);
  RunningApp app(data_folder, app_files, kStartMs);
  const auto done = [&](size_t change) {
    if (!files.power_was_cut()) return false;
    result.cut_in = change;
    return true;
  };
  if (!done(0) && app.started()) {
    result.found.push_back(app.observe());
    for (size_t index = 0; index < sequence.changes.size(); ++index) {
      app.clock().advance(1000);
      sequence.changes[index].make(app);
      if (done(index + 1)) break;
      result.found.push_back(app.observe());
    }
  }
  result.steps = files.steps();
  result.now_ms = app.clock().now_ms();
  return result;
}

// A value's JSON text, cut short where a note's text would make it long.
std::string brief(const Json& value) {
  constexpr size_t kLongest = 400;
  std::string text = value.dump();
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

// When the power went off, for a message.
std::string when(const Sequence& sequence, std::optional<size_t> cut_in) {
  if (!cut_in) return "after the last change";
  if (*cut_in == 0) return "in start-up";
  return "in \"" + sequence.changes[*cut_in - 1].what + "\"";
}

// Whether to look for every loss or stop at the first.
enum class Losses { All, First };

// Every way the sequence loses an answered change or damages a file when the
// power is cut, one line each.
std::vector<std::string> power_cut_losses(const Sequence& sequence, Syncs syncs,
                                          Losses wanted = Losses::All) {
  std::vector<std::string> losses;
  // The run without a cut: what the person finds after each change.
  TempDir reference_root;
  PowerCutFileSystem reference_files(reference_root.path());
  WithoutSyncs reference_without(reference_files);
  FileSystem& reference_app_files =
      syncs == Syncs::Kept ? static_cast<FileSystem&>(reference_files) : reference_without;
  const Run reference =
      run(sequence, reference_files, reference_app_files, reference_root / "vyn", SIZE_MAX);
  if (reference.found.size() != sequence.changes.size() + 1) {
    return {sequence.name + ": the run without a power cut did not finish"};
  }

  for (size_t cut = 0; cut <= reference.steps; ++cut) {
    if (wanted == Losses::First && !losses.empty()) break;
    TempDir root;
    PowerCutFileSystem files(root.path());
    WithoutSyncs without(files);
    FileSystem& app_files = syncs == Syncs::Kept ? static_cast<FileSystem&>(files) : without;
    const Run cut_run = run(sequence, files, app_files, root / "vyn", cut);
    // The change cut off may be there or not; every one before it must be.
    const size_t last_done =
        cut_run.cut_in ? std::max<size_t>(*cut_run.cut_in, 1) - 1 : sequence.changes.size();
    const size_t cut_off = cut_run.cut_in.value_or(sequence.changes.size());
    using Appends = PowerCutFileSystem::UnsyncedAppends;
    std::vector<Appends> appends_left = {Appends::Lost};
    if (files.has_unsynced_appends()) appends_left = {Appends::Lost, Appends::Half, Appends::Kept};
    for (size_t kept = 0; kept <= files.unsynced_name_changes(); ++kept) {
      for (const Appends appends : appends_left) {
        TempDir after;
        files.write_what_survives(kept, after.path(), appends);
        const std::string where =
            sequence.name + ", power cut before step " + std::to_string(cut) + " (" +
            when(sequence, cut_run.cut_in) + "), " + std::to_string(kept) + " of " +
            std::to_string(files.unsynced_name_changes()) + " unsynced name changes on the disk" +
            (appends == Appends::Half   ? ", half the unsynced appends"
             : appends == Appends::Kept ? ", every unsynced append"
                                        : "") +
            ": ";
        for (const std::string& damage : damaged_files(after / "vyn")) {
          losses.push_back(where + damage);
        }
        // The restarted app's own writes need no syncs to be looked at.
        PowerCutFileSystem restarted_files(after.path());
        RunningApp restarted(after / "vyn", restarted_files, cut_run.now_ms);
        if (!restarted.started()) {
          losses.push_back(where + "the app does not start");
          continue;
        }
        const Json found = restarted.observe();
        // The log's unsynced end may be cut inside its last line, which the
        // reader leaves for later; nothing else may read as damaged.
        size_t cut_lines = 0;
        for (const std::string& warning : restarted.sync_warnings()) {
          if (warning.find("ends in an incomplete line") != std::string::npos && ++cut_lines == 1) {
            continue;
          }
          losses.push_back(where + "the restart warns: " + warning);
        }
        // The restart's reconcile leaves the sync folder holding what it shows.
        for (const auto& [shown, held] : {std::pair{"tasks", "sync folder tasks"},
                                          std::pair{"focus", "sync folder sessions"}}) {
          if (found[held] != found[shown]) {
            losses.push_back(where + "the " + held + " are " + brief(found[held]) +
                             ", the app shows " + brief(found[shown]));
          }
        }
        const Json& before = reference.found[last_done];
        const Json& after_change = reference.found[cut_off];
        // The notes the change that was cut off makes (start-up: the welcome
        // note).
        std::set<std::string> new_notes;
        if (cut_run.cut_in) {
          for (const Json& note : after_change["notes"]) new_notes.insert(note["content"].dump());
          if (*cut_run.cut_in > 0) {
            for (const Json& note : before["notes"]) new_notes.erase(note["content"].dump());
          }
        }
        for (const auto& [part, value] : found.items()) {
          if (part == "notes" ? !same_notes(value, before[part], new_notes) &&
                                    !same_notes(value, after_change[part], new_notes)
                              : value != before[part] && value != after_change[part]) {
            losses.push_back(
                where + part + " is " + brief(value) + ", expected " + brief(before[part]) +
                (before[part] != after_change[part] ? " or " + brief(after_change[part])
                                                    : std::string()));
          }
        }
      }
    }
  }
  return losses;
}

std::string first_lines(const std::vector<std::string>& lines, size_t count) {
  std::string text;
  for (size_t index = 0; index < lines.size() && index < count; ++index) {
    text += lines[index] + "\n";
  }
  if (lines.size() > count) text += "... and " + std::to_string(lines.size() - count) + " more\n";
  return text;
}

class PowerCutTest : public ::testing::TestWithParam<size_t> {};

TEST_P(PowerCutTest, AnsweredChangesSurviveAndNoFileIsDamaged) {
  const Sequence& sequence = sequences()[GetParam()];
  const std::vector<std::string> losses = power_cut_losses(sequence, Syncs::Kept);
  EXPECT_TRUE(losses.empty()) << first_lines(losses, 10);
}

INSTANTIATE_TEST_SUITE_P(Sequences, PowerCutTest, ::testing::Range<size_t>(0, sequences().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = sequences()[info.param].name;
                           std::ranges::replace(name, ' ', '_');
                           return name;
                         });

// The same sequences with every sync dropped, as the app wrote before it
// synced: a power cut then loses answered changes and leaves empty files,
// and the test above would say so.
TEST(PowerCutWithoutSyncsTest, AnsweredChangesAreLost) {
  for (const Sequence& sequence : sequences()) {
    const std::vector<std::string> losses =
        power_cut_losses(sequence, Syncs::Dropped, Losses::First);
    EXPECT_FALSE(losses.empty()) << sequence.name;
  }
}

}  // namespace
}  // namespace vyn
