// The notes folder shared with other programs: edits made elsewhere, files
// dropped in, another computer's index and the synchroniser's conflict
// copies, through the headless platform's folder watcher.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "services/note_service/note_upkeep.h"
#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::HeadlessApp;
using testing::read_file;
using testing::write_file;

class NoteFolderChangesTest : public ::testing::Test {
 protected:
  NoteFolderChangesTest() {
    app.emplace();
    // Start from no notes at all.
    const Json welcome = app->ok("list_notes").at(0);
    app->ok("delete_note", {{"id", welcome["id"]}});
    app->os->clear_events();
  }

  std::filesystem::path notes_folder() const { return app->data_folder() / "notes"; }
  std::filesystem::path file_of(const Json& note) const {
    return notes_folder() / note["fileName"].get<std::string>();
  }
  Json create(const std::string& title, const std::string& content) {
    app->clock.advance(1000);
    return app->ok("create_note", {{"input", {{"title", title}, {"content", content}}}});
  }

  // Another program writes a file in the notes folder; the watcher reports
  // it and the notes' loop takes it in.
  void write_outside(const std::string& name, const std::string& text) {
    write_file(notes_folder() / name, text);
    report(name);
  }
  void report(const std::string& name) {
    app->os->change_files({notes_folder() / name});
    note_upkeep_tick(app->app->context());
  }

  // The "notes:changed" events sent since the last call.
  size_t changes() {
    size_t count = 0;
    for (const auto& event : app->os->events()) count += event.name == "notes:changed";
    app->os->clear_events();
    return count;
  }

  const Json* listed(const Json& list, const std::string& file_name) {
    for (const Json& note : list) {
      if (note["fileName"] == file_name) return &note;
    }
    return nullptr;
  }

  // New note file names carry the local date.
  testing::ScopedTimeZone zone{"UTC0"};
  std::optional<HeadlessApp> app;
};

TEST_F(NoteFolderChangesTest, AnEditElsewhereMovesSizeAndTimeAndIsAnnounced) {
  const Json note = create("Plan", "first words");
  changes();
  write_outside(note["fileName"], "changed in another editor");
  EXPECT_EQ(changes(), 1u);
  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["size"], 25);
  EXPECT_GT(list[0]["updatedAt"].get<uint64_t>(), note["updatedAt"].get<uint64_t>());
  EXPECT_EQ(list[0]["title"], "Plan");
  EXPECT_EQ(app->ok("read_note", {{"id", note["id"]}})["content"], "changed in another editor");
  EXPECT_EQ(app->ok("search_notes", {{"query", "another editor"}}).size(), 1u);
}

TEST_F(NoteFolderChangesTest, TheAppsOwnWritesAreNotTakenForOutsideEdits) {
  const Json note = create("Plan", "first words");
  app->ok("update_note", {{"input", {{"id", note["id"]}, {"content", "typed here"}}}});
  const Json before = app->ok("list_notes");
  changes();
  // The watcher reports the app's own writes like any other.
  report(note["fileName"]);
  report("index.json");
  EXPECT_EQ(changes(), 0u);
  EXPECT_EQ(app->ok("list_notes"), before);
  // A version a window read is the app's too: a touch that changes nothing
  // moves nothing.
  write_file(notes_folder() / "other.md", "other");
  report("other.md");
  const Json other = *listed(app->ok("list_notes"), "other.md");
  app->ok("read_note", {{"id", other["id"]}});
  changes();
  write_outside("other.md", "other");
  EXPECT_EQ(changes(), 0u);
}

TEST_F(NoteFolderChangesTest, ADeletedFileLeavesItsNoteListedAndEmpty) {
  const Json note = create("Plan", "words");
  changes();
  std::filesystem::remove(file_of(note));
  report(note["fileName"]);
  EXPECT_EQ(changes(), 0u);
  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(app->ok("read_note", {{"id", note["id"]}})["content"], "");
}

TEST_F(NoteFolderChangesTest, DroppedInMarkdownFilesBecomeNotesOthersAreIgnored) {
  const std::filesystem::file_time_type hour_ago =
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  write_file(notes_folder() / "Groceries.md", "# Shopping\n\n- milk\n");
  std::filesystem::last_write_time(notes_folder() / "Groceries.md", hour_ago);
  const std::vector<std::string> ignored = {
      ".hidden.md", ".syncthing.x.md.tmp", "~syncthing~x.md.tmp", "x.md~", "x.md.tmp", "x.txt",
      "x.MD",       "index.damaged-1.json"};
  for (const std::string& name : ignored) write_file(notes_folder() / name, "text");
  std::filesystem::create_directory(notes_folder() / "folder.md");
  // A link, even to a readable Markdown text, is not a note. (Making links
  // needs a right that Windows accounts may lack: then there is none.)
  write_file(app->data_folder() / "outside.md", "# Outside\n");
  std::error_code no_link;
  std::filesystem::create_symlink(app->data_folder() / "outside.md", notes_folder() / "link.md",
                                  no_link);
  std::vector<std::filesystem::path> paths = {
      notes_folder() / "Groceries.md", notes_folder() / "folder.md", notes_folder() / "link.md"};
  for (const std::string& name : ignored) paths.push_back(notes_folder() / name);
  app->os->change_files(paths);
  note_upkeep_tick(app->app->context());
  EXPECT_EQ(changes(), 1u);

  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["title"], "Shopping");
  EXPECT_EQ(list[0]["fileName"], "Groceries.md");
  EXPECT_EQ(list[0]["size"], 19);
  // Its times are the file's, as the file system reports them.
  const auto file_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::file_clock::to_sys(
                               std::filesystem::last_write_time(notes_folder() / "Groceries.md"))
                               .time_since_epoch())
                           .count();
  // Within a second: Windows keeps a time set through the library to
  // about that much, and an hour away from now is what tells them apart.
  EXPECT_NEAR(list[0]["createdAt"].get<double>(), file_ms, 1000);
  EXPECT_NEAR(list[0]["updatedAt"].get<double>(), file_ms, 1000);
  EXPECT_EQ(list[0]["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(app->ok("read_note", {{"id", list[0]["id"]}})["content"], "# Shopping\n\n- milk\n");
  // Written into the index, so it is still there after a restart.
  app->restart();
  EXPECT_EQ(app->ok("list_notes").size(), 1u);
}

TEST_F(NoteFolderChangesTest, FilesLeftWhileTheAppWasClosedAreTakenInAtStart) {
  const Json kept = create("Kept", "same");
  const Json edited = create("Edited", "short");
  app->app.reset();
  write_file(notes_folder() / "new while closed.md", "Arrived\nwhile closed");
  write_file(file_of(edited), "a longer text written elsewhere");
  app->restart();
  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 3u) << list.dump();
  EXPECT_EQ(listed(list, "new while closed.md")->at("title"), "Arrived");
  EXPECT_EQ(listed(list, edited["fileName"])->at("size"), 31);
  EXPECT_GT(listed(list, edited["fileName"])->at("updatedAt").get<uint64_t>(),
            edited["updatedAt"].get<uint64_t>());
  EXPECT_EQ(*listed(list, kept["fileName"]), Json({{"id", kept["id"]},
                                                   {"title", "Kept"},
                                                   {"fileName", kept["fileName"]},
                                                   {"createdAt", kept["createdAt"]},
                                                   {"updatedAt", kept["updatedAt"]},
                                                   {"size", 4}}));
}

TEST_F(NoteFolderChangesTest, AnotherComputersIndexIsMerged) {
  const Json ours = create("Ours", "mine");
  const Json shared = create("Shared", "text");
  changes();
  // The other computer renamed the shared note later, and made one of its own.
  Json theirs = Json::parse(read_file(notes_folder() / "index.json"));
  theirs["notes"].erase(0);  // it never had ours
  theirs["notes"][0]["title"] = "Shared, renamed there";
  theirs["notes"][0]["updatedAt"] = shared["updatedAt"].get<uint64_t>() + 5000;
  theirs["notes"].push_back({{"id", "0e0e0e0e-0000-4000-8000-000000000001"},
                             {"title", "Theirs"},
                             {"fileName", "theirs.md"},
                             {"createdAt", 1},
                             {"updatedAt", 2},
                             {"size", 6}});
  write_file(notes_folder() / "theirs.md", "theirs");
  write_file(notes_folder() / "index.json", theirs.dump(2));
  app->os->change_files({notes_folder() / "index.json", notes_folder() / "theirs.md"});
  note_upkeep_tick(app->app->context());
  EXPECT_EQ(changes(), 1u);

  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 3u) << list.dump();
  EXPECT_EQ(listed(list, shared["fileName"])->at("title"), "Shared, renamed there");
  EXPECT_EQ(listed(list, ours["fileName"])->at("title"), "Ours");
  EXPECT_EQ(listed(list, "theirs.md")->at("id"), "0e0e0e0e-0000-4000-8000-000000000001");
  // The file lacked ours: written back so the other computer gets it.
  const Json on_disk = Json::parse(read_file(notes_folder() / "index.json"));
  EXPECT_EQ(on_disk["notes"].size(), 3u);
  // Receiving the merged list again changes nothing: the computers settle.
  report("index.json");
  EXPECT_EQ(changes(), 0u);
}

TEST_F(NoteFolderChangesTest, ConflictCopiesAreMergedOrShownAsNotes) {
  const Json note = create("Plan", "mine");
  Json copy = Json::parse(read_file(notes_folder() / "index.json"));
  copy["notes"].push_back({{"id", "0e0e0e0e-0000-4000-8000-000000000002"},
                           {"title", "Only in the copy"},
                           {"fileName", "copy.md"},
                           {"createdAt", 1},
                           {"updatedAt", 2},
                           {"size", 0}});
  const std::string index_copy = "index.sync-conflict-20251206-101010-ABCDEFG.json";
  write_file(notes_folder() / index_copy, copy.dump(2));
  const std::string note_copy = note["fileName"].get<std::string>().substr(0, 10) +
                                ".sync-conflict-20251206-101010-ABCDEFG.md";
  write_file(notes_folder() / note_copy, "their version");
  app->os->change_files({notes_folder() / index_copy, notes_folder() / note_copy});
  note_upkeep_tick(app->app->context());

  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 3u) << list.dump();
  EXPECT_NE(listed(list, "copy.md"), nullptr);
  EXPECT_EQ(listed(list, note_copy)->at("title"), "Plan (conflict)");
  EXPECT_FALSE(std::filesystem::exists(notes_folder() / index_copy));  // merged, then removed
  EXPECT_TRUE(std::filesystem::exists(notes_folder() / note_copy));    // the user resolves it
}

TEST_F(NoteFolderChangesTest, TypingOverATextChangedElsewhereKeepsBoth) {
  const Json note = create("Plan", "the start");
  const uint64_t read_at = app->ok("read_note", {{"id", note["id"]}})["updatedAt"];
  write_outside(note["fileName"], "the start, and a line from the other computer");
  // The window still types on the version it read.
  app->clock.advance(1000);
  const Json saved = app->ok(
      "update_note",
      {{"input",
        {{"id", note["id"]}, {"content", "the start, typed here"}, {"baseUpdatedAt", read_at}}}});
  EXPECT_EQ(saved["content"], "the start, typed here");
  EXPECT_EQ(read_file(file_of(note)), "the start, typed here");
  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 2u);
  const Json* kept = nullptr;
  for (const Json& entry : list) {
    if (entry["title"] == "Plan (changed elsewhere)") kept = &entry;
  }
  ASSERT_NE(kept, nullptr) << list.dump();
  EXPECT_EQ(app->ok("read_note", {{"id", kept->at("id")}})["content"],
            "the start, and a line from the other computer");

  // Later saves build on the app's own text: nothing more is kept.
  app->ok("update_note", {{"input",
                           {{"id", note["id"]},
                            {"content", "the start, typed here, more"},
                            {"baseUpdatedAt", read_at}}}});
  EXPECT_EQ(app->ok("list_notes").size(), 2u);
}

TEST_F(NoteFolderChangesTest, AWindowThatReloadedTheOtherTextOverwritesIt) {
  const Json note = create("Plan", "the start");
  write_outside(note["fileName"], "from elsewhere");
  const Json reloaded = app->ok("read_note", {{"id", note["id"]}});
  EXPECT_EQ(reloaded["content"], "from elsewhere");
  app->ok("update_note", {{"input",
                           {{"id", note["id"]},
                            {"content", "from elsewhere, then typed"},
                            {"baseUpdatedAt", reloaded["updatedAt"]}}}});
  EXPECT_EQ(app->ok("list_notes").size(), 1u);
  // Without a base (the quick note, older windows) nothing is compared.
  write_outside(note["fileName"], "again elsewhere");
  app->ok("update_note", {{"input", {{"id", note["id"]}, {"content", "plain save"}}}});
  EXPECT_EQ(app->ok("list_notes").size(), 1u);
}

TEST_F(NoteFolderChangesTest, AChangeBeforeACommandIsSeenByItWithoutTheLoop) {
  const Json note = create("Plan", "old");
  changes();
  write_file(file_of(note), "new text");
  app->os->change_files({file_of(note)});
  // No tick: the command takes the change in first.
  EXPECT_EQ(app->ok("search_notes", {{"query", "new text"}}).size(), 1u);
  EXPECT_EQ(changes(), 1u);
}

TEST_F(NoteFolderChangesTest, LostChangesMeanALookAtEverything) {
  const Json note = create("Plan", "old");
  write_file(file_of(note), "new and longer");
  write_file(notes_folder() / "dropped.md", "dropped");
  app->os->lose_file_changes();
  note_upkeep_tick(app->app->context());
  const Json list = app->ok("list_notes");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(listed(list, note["fileName"])->at("size"), 14);
  EXPECT_EQ(app->ok("search_notes", {{"query", "longer"}}).size(), 1u);
}

TEST(NoteFolderWatchTest, WithoutAWatcherTheAppSaysSoAndStillStarts) {
  HeadlessApp app(false);
  app.os->fail_folder_watch("no inotify here");
  ASSERT_TRUE(app.start());
  EXPECT_NE(app.errors.str().find(
                "[vyn Notes Warning] Could not watch the notes folder: no inotify here"),
            std::string::npos)
      << app.errors.str();
  EXPECT_EQ(app.ok("list_notes").size(), 1u);
}

}  // namespace
}  // namespace vyn
