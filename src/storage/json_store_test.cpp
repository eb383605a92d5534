/*
 * Exercises the store through real files in a temporary folder: what a load makes of missing,
 * partial, damaged and unreadable files, the exact text a save writes, and what a failed save
 * leaves behind. Most tests put a file in place or save a record, run one operation and then
 * compare both the answer and the bytes on disk. Tests that need one store across several calls
 * build their own, so that its cache and lock take part; the others use a fresh store for each
 * step.
 */
#include "storage/json_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/failing_file_system.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::FailingFileSystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Damage in the content is told apart from a failed read by this prefix; the read failure starts
// with "Failed to read data file" instead.
constexpr const char* kParsePrefix = "Failed to parse stored JSON data (corrupted file?): ";

// The title needs escaping in JSON (quotes, newline, tab), and created_at is too large for 32
// bits, so a round trip shows either being mangled. scheduled_date and completed_at stay unset and
// go through the file as null.
Task sample_task(std::string id) {
  Task task;
  task.id = std::move(id);
  task.title = "Write \"report\"\n\tfinal";
  task.scheduled_time = "09:30";
  task.duration = 1800;
  task.created_at = 1'765'000'000'000;
  return task;
}

class JsonStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path store_path() const { return folder_ / "vyn_store.json"; }
  // Each call builds a new store with an empty cache, so a load after a save has to read the file
  // and cannot answer from the record just saved.
  JsonStore store() { return JsonStore(store_path()); }

  // Loads `text` and answers the error text, or "" when it loaded.
  std::string load_error(const std::string& text) {
    write_file(store_path(), text);
    auto loaded = store().load();
    // A text that loads by mistake gives "", which then fails the caller's check for the prefix.
    return loaded ? "" : loaded.error().text();
  }

  // GoogleTest builds a new fixture for each test, so no store file carries over from one test to
  // the next.
  TempDir folder_;
};

TEST_F(JsonStoreTest, MissingOrBlankFileLoadsTheDefaultRecord) {
  EXPECT_EQ(store().load().value(), StorageData{});
  // Whitespace alone is not valid JSON, so without the blank-file rule this would be a parse
  // error.
  write_file(store_path(), " \n\t \r\n");
  EXPECT_EQ(store().load().value(), StorageData{});
}

TEST_F(JsonStoreTest, SaveWritesTheFixedLayoutAndLoadsItBack) {
  StorageData data;
  data.tasks = {sample_task("a")};
  data.active_task_id = "a";
  // The times fit together: 1 + 1500 s * 1000 = 1'500'001. paused_at and completed_at stay unset
  // to cover null inside the timer object.
  data.timer_state = TimerState{.status = TimerStatus::Running,
                                .active_task_id = "a",
                                .task_title = "T",
                                .duration = 1500,
                                .remaining_secs = 1499,
                                .start_time = 1,
                                .end_time = 1'500'001};
  data.floating_window_position = WindowPosition{-1200, 40};
  data.last_saved = 42;
  ASSERT_TRUE(store().save(data));
  EXPECT_EQ(store().load().value(), data);

  const std::string text = read_file(store_path());
  // The first 15 characters run up to the newline after the opening bracket, which pins the
  // two-space indent and "tasks" as the first key.
  EXPECT_EQ(text.substr(0, 15), "{\n  \"tasks\": [\n");
  EXPECT_NE(text.find("\"floatingWindowPosition\": {\n    \"x\": -1200,\n    \"y\": 40\n  },"),
            std::string::npos);
  EXPECT_EQ(text.back(), '}');  // no newline after the closing brace
  // The rename moved the temporary file onto the store path, so nothing may remain under its own
  // name.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "vyn_store.tmp"));

  // The whole text is compared for the default record: unset values are written as null rather
  // than left out, and the empty list stays on one line.
  ASSERT_TRUE(store().save(StorageData{}));
  EXPECT_EQ(read_file(store_path()),
            "{\n  \"tasks\": [],\n  \"activeTaskId\": null,\n  \"timerState\": null,\n"
            "  \"floatingWindowPosition\": null,\n  \"lastSaved\": 0\n}");
}

TEST_F(JsonStoreTest, MissingKeysTakeTheirDefaults) {
  // "extra" and "unknown" are keys no reader asks for; they must be skipped, not refused.
  write_file(store_path(), R"({"tasks": [{"id": "a", "title": "t", "createdAt": 5,
                               "extra": {"nested": [1, 2]}}], "unknown": true})");
  const StorageData data = store().load().value();
  ASSERT_EQ(data.tasks.size(), 1u);
  // 1500 is the member default of Task, kept because the key is absent.
  EXPECT_EQ(data.tasks[0].duration, 1500u);
  EXPECT_EQ(data.tasks[0].status, TaskStatus::Pending);
  EXPECT_EQ(data.tasks[0].scheduled_time, std::nullopt);
  EXPECT_EQ(data.timer_state, std::nullopt);
  EXPECT_EQ(data.last_saved, 0u);

  // A timer has no defaults for status, duration and remainingSecs, so these three are the least
  // it can hold. The record also lacks "tasks" altogether.
  write_file(store_path(), R"({"timerState": {"status": "paused", "duration": 60,
                               "remainingSecs": 30}})");
  const StorageData timer = store().load().value();
  EXPECT_EQ(timer.timer_state->status, TimerStatus::Paused);
  EXPECT_EQ(timer.timer_state->end_time, std::nullopt);
}

TEST_F(JsonStoreTest, DamagedFilesFailWithTheParseMessageAndPlace) {
  struct Case {
    std::string text;
    std::string expected_fragment;  // after the prefix
  };
  // The texts cover broken syntax, duplicate keys, bad UTF-8 and well-formed JSON of the wrong
  // shape. Two sit just past a limit: 2147483648 is 2^31, one more than an int32_t holds, and
  // 18446744073709551616 is 2^64, which the parser can only keep as a floating-point number and
  // which is therefore reported as a fraction.
  const Case cases[] = {
      {R"({"tasks": [{"id": "a", "title": "t"}]})", "missing field `createdAt` at line 1"},
      {R"({"tasks": [{"id": "a", "title": "t", "createdAt": -5}]})", "a negative number"},
      {R"({"tasks": [{"id": "a", "title": "t", "createdAt": 1.5}]})", "a fraction"},
      {R"({"tasks": [{"id": "a", "title": "t", "createdAt": "5"}]})", "string"},
      {R"({"tasks": [{"id": "a", "title": "t", "createdAt": 5, "status": "done"}]})",
       "unknown variant `done`"},
      {R"({"tasks": [{"id": "a", "title": 7, "createdAt": 5}]})", "`title`"},
      {"{\"lastSaved\": 1,\n \"lastSaved\": 2}", "duplicate key `lastSaved` at line 2, column"},
      {R"({"tasks": [{"id": "a", "id": "b", "title": "t", "createdAt": 5}]})",
       "duplicate key `id`"},
      {"{\"tasks\": []} {\"tasks\": []}", "at line 1, column"},
      {R"({"timerState": {"status": "idle", "duration": 1}})", "missing field `remainingSecs`"},
      {R"({"floatingWindowPosition": {"x": 2147483648, "y": 0}})", "signed 32-bit"},
      {R"({"floatingWindowPosition": {"x": 1}})", "missing field `y`"},
      {R"({"lastSaved": 18446744073709551616})", "a fraction"},  // beyond 64 bits
      {"{\"tasks\": [{\"id\": \"\xff\", \"title\": \"t\", \"createdAt\": 5}]}", "UTF-8"},
      {"[1, 2]", "expected a store object"},
      {"{\"tasks\": [", "at line 1, column"},
  };
  for (const Case& c : cases) {
    const std::string error = load_error(c.text);
    EXPECT_TRUE(error.starts_with(kParsePrefix)) << c.text << " -> " << error;
    EXPECT_NE(error.find(c.expected_fragment), std::string::npos) << c.text << " -> " << error;
  }
}

TEST_F(JsonStoreTest, ErrorPlacesPointAtTheFaultyRecord) {
  const std::string error = load_error(
      "{\n  \"tasks\": [\n    {\"id\": \"a\", \"title\": \"t\", \"createdAt\": 1},\n"
      "    {\"id\": \"b\", \"title\": \"t\", \"duration\": -1, \"createdAt\": 1}\n  ]\n}");
  EXPECT_NE(error.find("`duration`"), std::string::npos) << error;
  EXPECT_NE(error.find("at line 4, column"), std::string::npos) << error;
}

TEST_F(JsonStoreTest, LargeGarbageFailsWithoutTouchingTheFile) {
  // 50 MiB that start like an object and go wrong at the second character.
  std::string garbage(50 * 1024 * 1024, 'x');
  garbage[0] = '{';
  const std::string error = load_error(garbage);
  EXPECT_TRUE(error.starts_with(kParsePrefix)) << error.substr(0, 200);
  // load() may report damage but not repair, move or truncate the file; only a writer's cycle
  // replaces it.
  EXPECT_EQ(std::filesystem::file_size(store_path()), garbage.size());
}

TEST_F(JsonStoreTest, UnreadableFileFailsWithTheReadMessage) {
  // A folder in the file's place exists but cannot be read as a file.
  std::filesystem::create_directories(store_path());
  // The path exists, so this must be an error and not the default record that a missing file
  // gives.
  auto loaded = store().load();
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(
      loaded.error().text().starts_with("Failed to read data file " + os::utf8_of(store_path()) + ": "))
      << loaded.error();
}

TEST_F(JsonStoreTest, FailedSaveStepsKeepTheOldFile) {
  struct Case {
    FailingFileSystem::Fail fail;
    std::string message;
  };
  const Case cases[] = {
      {FailingFileSystem::Fail::Open, "Failed to create temporary store file: no room"},
      {FailingFileSystem::Fail::Write, "Failed to write data to temporary store: disk full"},
      {FailingFileSystem::Fail::Sync,
       "Failed to write data to temporary store: input/output error"},
      {FailingFileSystem::Fail::Rename, "Failed to replace target store file atomically: busy"},
  };
  // Every case starts with a save that succeeds, because the failure is switched on only
  // afterwards; there is thus a known old file to compare with.
  for (const Case& c : cases) {
    FailingFileSystem file_system;
    JsonStore failing(store_path(), file_system);
    ASSERT_TRUE(failing.save(StorageData{}));
    const std::string before = read_file(store_path());
    file_system.fail = c.fail;
    StorageData changed;
    changed.tasks = {sample_task("new")};
    auto saved = failing.save(changed);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), AppError::storage(c.message));
    EXPECT_EQ(read_file(store_path()), before);
    // The same store is asked again, so this also fails if the refused record had been put in the
    // cache.
    EXPECT_EQ(failing.load().value(), StorageData{});
    // What was written of the new content is no one's data: it is not left behind.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "vyn_store.tmp")) << saved.error();
  }
}

TEST_F(JsonStoreTest, PoisonedStoreLockRefusesEverything) {
  JsonStore poisoned(store_path());
  poisoned.poison_for_testing();
  // Reading is refused as well as writing, and the failure comes back as an ordinary error value.
  const AppError expected = AppError::storage("Failed to acquire storage lock");
  EXPECT_EQ(poisoned.load().error(), expected);
  EXPECT_EQ(poisoned.save(StorageData{}).error(), expected);
  EXPECT_EQ(poisoned.update([](StorageData&) {}).error(), expected);
}

TEST_F(JsonStoreTest, UpdateReplacesOnlyTheWritersKeys) {
  JsonStore shared(store_path());
  StorageData first;
  first.tasks = {sample_task("a")};
  first.last_saved = 7;
  ASSERT_TRUE(shared.save(first));
  // The callback sets one key only; the tasks and last_saved checked below must come from the
  // record the cycle loaded.
  ASSERT_TRUE(shared.update([](StorageData& data) {
    data.floating_window_position = WindowPosition{3, 4};
  }));
  const StorageData after = shared.load().value();
  EXPECT_EQ(after.tasks, first.tasks);
  EXPECT_EQ(after.last_saved, 7u);  // the position writer leaves lastSaved alone
  EXPECT_EQ(after.floating_window_position, (WindowPosition{3, 4}));
}

TEST_F(JsonStoreTest, ExternalEditsAreSeenByTheNextCycle) {
  JsonStore shared(store_path());
  ASSERT_TRUE(shared.save(StorageData{}));
  // The file changes behind the store's back while its cache still holds the empty record it
  // saved. A cycle that started from that cache would write the edited task away.
  write_file(store_path(), R"({"tasks": [{"id": "x", "title": "edited", "createdAt": 1}]})");
  ASSERT_TRUE(shared.update([](StorageData& data) { data.last_saved = 9; }));
  const StorageData after = shared.load().value();
  ASSERT_EQ(after.tasks.size(), 1u);
  EXPECT_EQ(after.tasks[0].title, "edited");
}

TEST_F(JsonStoreTest, DamagedFileIsPreservedAsideBeforeTheCycleReplacesIt) {
  // Well-formed JSON, but the task lacks "createdAt", so it counts as damaged just as broken
  // syntax does.
  const std::string damaged = R"({"tasks": [{"id": "a", "title": "precious"}]})";
  write_file(store_path(), damaged);
  JsonStore shared(store_path());
  ASSERT_TRUE(shared.update([](StorageData& data) { data.last_saved = 1; }));
  // The first cycle left a good file, so the second has nothing to preserve and the count below
  // stays at one.
  ASSERT_TRUE(shared.update([](StorageData& data) { data.last_saved = 2; }));

  std::vector<std::filesystem::path> preserved;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    if (entry.path().filename().string().starts_with("vyn_store.damaged-")) {
      preserved.push_back(entry.path());
    }
  }
  ASSERT_EQ(preserved.size(), 1u);
  // The copy holds the original bytes, not a re-written form of what could be understood.
  EXPECT_EQ(read_file(preserved[0]), damaged);
  EXPECT_EQ(shared.load().value().last_saved, 2u);
}

TEST_F(JsonStoreTest, CycleIsRefusedWhenTheDamagedFileCannotBeKept) {
  // Something unreadable that cannot be copied aside either: nothing is written.
  std::filesystem::create_directories(store_path());
  JsonStore shared(store_path());
  auto updated = shared.update([](StorageData& data) { data.last_saved = 1; });
  ASSERT_FALSE(updated);
  // The caller gets the error of the load, not one about the copy that failed.
  EXPECT_TRUE(updated.error().text().starts_with("Failed to read data file ")) << updated.error();
  EXPECT_TRUE(std::filesystem::is_directory(store_path()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "vyn_store.tmp"));
}

}  // namespace
}  // namespace vyn
