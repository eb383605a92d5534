/*
 * Runs the note service against real files in a temporary folder, with a clock the test sets,
 * recorded events and a fixed time zone, so that file names and times can be compared exactly.
 * Opening is what reads the index, so tests of loading put their files in place first, then open
 * the service and compare its list with what is on disk. Tests of saving and naming open a fresh
 * folder instead and start from the welcome note.
 */
#include "services/note_service/note_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "platform/headless/headless_platform.h"
#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view event, const CompactJson& payload) override {
    events.push_back({std::string(event), payload.tree()});
  }
  std::vector<std::pair<std::string, Json>> events;
};

using LocalTimeZone = testing::ScopedTimeZone;

constexpr uint64_t kNow = 1'765'000'000'000;  // 2025-12-06 05:46:40 UTC

class NoteServiceTest : public ::testing::Test {
 protected:
  std::filesystem::path notes_folder() const { return data.path() / "notes"; }
  std::filesystem::path index_path() const { return notes_folder() / "index.json"; }

  NoteService open() {
    auto service = NoteService::open(data.path(), events, clock);
    EXPECT_TRUE(service.has_value());
    // The service points to the fixture's events and clock, so it must not outlive the fixture.
    return std::move(*service);
  }

  // Files in the notes folder whose name starts with `prefix`.
  std::vector<std::string> files_starting_with(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(notes_folder())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
  }

  TempDir data;
  RecordingEvents events;
  ManualClock clock{kNow};
  // UTC0 makes local dates equal UTC dates unless a test sets another zone.
  LocalTimeZone zone{"UTC0"};
};

// The text in extra lands just before the closing brace, so it has to start with a comma. With id
// "a" the title is "T a"; the three numbers are the same for each entry.
std::string entry_json(const std::string& id, const std::string& file_name,
                       const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "title": "T )" + id + R"(", "fileName": ")" + file_name +
         R"(", "createdAt": 1, "updatedAt": 2, "size": 3)" + extra + "}";
}

TEST_F(NoteServiceTest, FirstStartWritesTheWelcomeNoteAndItsIndex) {
  // Neither folder exists yet, so opening has to create the parents too.
  const std::filesystem::path nested = data.path() / "a" / "b";
  auto opened = NoteService::open(nested, events, clock);
  ASSERT_TRUE(opened.has_value());
  NoteService& service = *opened;

  ASSERT_EQ(service.notes().size(), 1u);
  const NoteMetadata& welcome = service.notes()[0];
  EXPECT_EQ(welcome.title, "Welcome to Notes");
  EXPECT_EQ(welcome.file_name, welcome.id + ".md");
  EXPECT_EQ(welcome.created_at, kNow);
  EXPECT_EQ(welcome.updated_at, kNow);
  EXPECT_EQ(welcome.size, 658u);
  EXPECT_EQ(read_file(nested / "notes" / welcome.file_name), NoteService::kWelcomeText);
  EXPECT_TRUE(events.events.empty());

  // The index layout: two spaces per level, keys in their fixed order, no
  // line feed at the end.
  const std::string expected = "{\n  \"notes\": [\n    {\n      \"id\": \"" + welcome.id +
                               "\",\n      \"title\": \"Welcome to Notes\",\n"
                               "      \"fileName\": \"" +
                               welcome.id +
                               ".md\",\n      \"createdAt\": 1765000000000,\n"
                               "      \"updatedAt\": 1765000000000,\n      \"size\": 658\n"
                               "    }\n  ]\n}";
  EXPECT_EQ(read_file(nested / "notes" / "index.json"), expected);
  // The temporary file was renamed over the index, so none is left.
  EXPECT_FALSE(std::filesystem::exists(nested / "notes" / "index.json.tmp"));
}

TEST_F(NoteServiceTest, WelcomeTextIsTwentyTwoLinesOf658Bytes) {
  const std::string_view text = NoteService::kWelcomeText;
  EXPECT_EQ(text.size(), 658u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
  EXPECT_TRUE(text.ends_with("```\n"));
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  // The expected bytes are spelled out: four for U+1F4DD here and three for U+2014 below. A build
  // that encoded the literals otherwise would fail.
  EXPECT_TRUE(text.starts_with("# Welcome to Notes \xF0\x9F\x93\x9D\n"));
  EXPECT_NE(text.find("reliability.\" \xE2\x80\x94 Marit Q. Dellavone\n"), std::string_view::npos);
}

TEST_F(NoteServiceTest, UsableIndexesAreLoadedAsTheyAre) {
  struct Case {
    std::string name;
    std::string index;
    std::vector<std::string> ids;  // empty: the welcome note follows
  };
  // Entries whose files are gone stay listed, and unknown keys do not make an index damaged; an
  // empty list is valid but earns the welcome note.
  const Case cases[] = {
      {"empty list", R"({"notes": []})", {}},
      {"files gone",
       "{\"notes\": [" + entry_json("a", "gone.md") + ", " + entry_json("b", "gone2.md") + "]}",
       {"a", "b"}},
      {"unknown keys",
       "{\"other\": true, \"notes\": [" + entry_json("a", "a.md", R"(, "x": 1)") + "]}",
       {"a"}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Each case starts from a bare folder, or files left by the one before could be adopted as
    // notes.
    std::filesystem::remove_all(notes_folder());
    write_file(index_path(), entry.index);
    NoteService service = open();
    if (entry.ids.empty()) {
      ASSERT_EQ(service.notes().size(), 1u);
      EXPECT_EQ(service.notes()[0].title, "Welcome to Notes");
    } else {
      std::vector<std::string> ids;
      for (const auto& note : service.notes()) ids.push_back(note.id);
      EXPECT_EQ(ids, entry.ids);
      // The comparison is byte for byte: a save would spread each entry over several lines and
      // drop the unknown keys.
      EXPECT_EQ(read_file(index_path()), entry.index);  // nothing written at opening
    }
    EXPECT_TRUE(files_starting_with("index.damaged").empty());
  }
}

TEST_F(NoteServiceTest, UnknownKeysAreDroppedAtTheNextSave) {
  write_file(index_path(), "{\"notes\": [" + entry_json("a", "a.md", R"(, "extra": [1])") + "]}");
  NoteService service = open();
  ASSERT_TRUE(service.save_index().has_value());
  EXPECT_EQ(read_file(index_path()).find("extra"), std::string::npos);
  // Compared as parsed JSON, since the save lays the text out anew. The values 1, 2 and 3 are
  // createdAt, updatedAt and size.
  EXPECT_EQ(Json::parse(read_file(index_path()))["notes"][0],
            to_json(NoteMetadata{"a", "T a", "a.md", 1, 2, 3}));
}

TEST_F(NoteServiceTest, EmptyIndexGetsANewWelcomeNoteEachTime) {
  write_file(index_path(), R"({"notes": []})");
  const std::string first = open().notes()[0].id;
  write_file(index_path(), R"({"notes": []})");
  const std::string second = open().notes()[0].id;
  EXPECT_NE(first, second);
}

TEST_F(NoteServiceTest, DamagedIndexIsKeptAsideBeforeTheWelcomeIndexReplacesIt) {
  const std::string entry = entry_json("a", "a.md");
  // The cases go from text that is no JSON to JSON of the wrong shape: no size, a size of -3, a
  // number as id, a createdAt of 1.5. load_index() does not tell them apart: one flag stands for
  // them all.
  const std::string cases[] = {
      "not json at all",
      "{\"notes\": [" + entry + "",  // cut short
      "[" + entry + "]",             // no "notes" object
      R"({"notes": {}})",            // not an array
      R"({"notes": [{"id": "a", "title": "t", "fileName": "a.md", "createdAt": 1, "updatedAt": 2}]})",
      R"({"notes": [{"id": "a", "title": "t", "fileName": "a.md", "createdAt": 1, "updatedAt": 2, "size": -3}]})",
      R"({"notes": [{"id": 7, "title": "t", "fileName": "a.md", "createdAt": 1, "updatedAt": 2, "size": 3}]})",
      R"({"notes": [{"id": "a", "title": "t", "fileName": "a.md", "createdAt": 1.5, "updatedAt": 2, "size": 3}]})",
      "{\"notes\": [" + entry + ", " + entry + "], \"notes\": []}",  // a key twice
      "{\"notes\": [{\"id\": \"\xFF\"}]}",                           // not UTF-8
  };
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged);
    std::filesystem::remove_all(notes_folder());
    write_file(index_path(), damaged);
    // Opening finds no usable entries, so write_welcome_note() runs, and a save during opening is
    // what copies the damaged file aside.
    NoteService service = open();
    ASSERT_EQ(service.notes().size(), 1u);
    EXPECT_EQ(service.notes()[0].title, "Welcome to Notes");
    const auto copies = files_starting_with("index.damaged-");
    // One copy only: the save that makes it clears the flag, so a later save would not copy again.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].ends_with(".json"));
    EXPECT_EQ(read_file(notes_folder() / copies[0]), damaged);
    EXPECT_NE(read_file(index_path()).find("Welcome to Notes"), std::string::npos);
  }
}

TEST_F(NoteServiceTest, ABlankIndexHoldsNothingToKeep) {
  // White space returns from load_index() before the damaged flag is set, so the save replaces the
  // file without a copy.
  write_file(index_path(), " \n");
  NoteService service = open();
  EXPECT_EQ(service.notes().size(), 1u);
  EXPECT_TRUE(files_starting_with("index.damaged").empty());
}

TEST_F(NoteServiceTest, AnIndexThatCannotBeCopiedAsideIsNeverReplaced) {
  // A folder in place of the index can be neither read nor copied.
  std::filesystem::create_directories(index_path());
  write_file(index_path() / "inside", "keep");
  // Opening still succeeds: the save inside write_welcome_note() fails, and its result is ignored.
  NoteService service = open();
  ASSERT_EQ(service.notes().size(), 1u);  // the welcome note, in memory only
  // The failed save left the flag set, so this one tries to copy again and refuses again.
  auto saved = service.save_index();
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind(), AppError::Kind::StorageError);
  EXPECT_TRUE(saved.error().text().starts_with(
      "Failed to write notes index: could not keep the damaged index aside: "))
      << saved.error();
  EXPECT_EQ(read_file(index_path() / "inside"), "keep");
}

TEST_F(NoteServiceTest, NotesFolderThatCannotBeCreatedFailsOpening) {
  // A folder cannot be made below a plain file, so creating blocker/notes fails.
  write_file(data.path() / "blocker", "a file where a folder should be");
  auto opened = NoteService::open(data.path() / "blocker", events, clock);
  ASSERT_FALSE(opened.has_value());
  // The system's wording differs between platforms, so the helper puts a fixed mark in its place.
  EXPECT_EQ(testing::elide_os_error(opened.error().text()),
            "Failed to create notes dir: <os error>");
}

TEST_F(NoteServiceTest, SavingGoesThroughATemporaryFileAndKeepsTheOldIndexOnFailure) {
  NoteService service = open();
  const std::string before = read_file(index_path());
  // Only memory changes here; the file read above is still what the disk holds.
  service.append_note(NoteMetadata{"x", "X", "x.md", 1, 1, 0});
  // The temporary file cannot be created: the index on disk stays whole.
  std::filesystem::create_directory(notes_folder() / "index.json.tmp");
  auto saved = service.save_index();
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(testing::elide_os_error(saved.error().text()),
            "Failed to write notes index: <os error>");
  EXPECT_EQ(read_file(index_path()), before);
  // The change stays in memory and reaches the disk with the next save.
  std::filesystem::remove(notes_folder() / "index.json.tmp");
  ASSERT_TRUE(service.save_index().has_value());
  EXPECT_NE(read_file(index_path()).find("\"x.md\""), std::string::npos);
}

TEST_F(NoteServiceTest, FileNamesFollowTheLocalDateAndSkipTakenNames) {
  NoteService service = open();
  EXPECT_EQ(service.allocate_file_name(), "note251206.md");
  service.append_note(NoteMetadata{"1", "t", "note251206.md", 1, 1, 0});  // file gone
  EXPECT_EQ(service.allocate_file_name(), "note251206_2.md");
  write_file(notes_folder() / "note251206_2.md", "not listed, still taken");
  EXPECT_EQ(service.allocate_file_name(), "note251206_3.md");
  // A folder takes a name as well as a file does, because something_exists() does not ask for the
  // type.
  std::filesystem::create_directory(notes_folder() / "note251206_3.md");
  EXPECT_EQ(service.allocate_file_name(), "note251206_4.md");
  // Names are compared exactly: another case is another name.
  service.append_note(NoteMetadata{"2", "t", "NOTE251206_4.md", 1, 1, 0});
  EXPECT_EQ(service.allocate_file_name(), "note251206_4.md");
}

TEST_F(NoteServiceTest, TheDateIsTheLocalOne) {
  NoteService service = open();
  clock.set(1'765'022'400'000);  // 2025-12-06 12:00 UTC
  {
    // In this notation the sign is reversed: -14 is fourteen hours ahead of UTC, so noon on the
    // 6th becomes 02:00 on the 7th.
    LocalTimeZone east("XYZ-14");  // already the 7th
    EXPECT_EQ(service.allocate_file_name(), "note251207.md");
  }
  clock.set(1'765'000'000'000);  // 05:46 UTC
  {
    // Ten hours behind UTC, 05:46 on the 6th is 19:46 on the 5th.
    LocalTimeZone west("XYZ+10");  // still the 5th
    EXPECT_EQ(service.allocate_file_name(), "note251205.md");
  }
}

TEST_F(NoteServiceTest, OnlyPlainNamesInsideTheFolderAreNotePaths) {
  NoteService service = open();
  EXPECT_EQ(service.note_path("note1.md"), notes_folder() / "note1.md");
  // Two dots inside a longer name do not make it a parent reference.
  EXPECT_EQ(service.note_path("a b..md"), notes_folder() / "a b..md");
  // Backslash and drive forms are expected to be refused on each platform, not just where they
  // have a meaning. The name with a zero byte needs its length given, or the string would end
  // after the first letter.
  const std::string hostile_names[] = {"",
                                       ".",
                                       "..",
                                       "../x.md",
                                       "sub/x.md",
                                       "/etc/passwd",
                                       "..\\x.md",
                                       "C:x.md",
                                       std::string("a\0b", 3),
                                       "index.json",
                                       "index.json.tmp"};
  for (const std::string& hostile : hostile_names) {
    EXPECT_EQ(service.note_path(hostile), std::nullopt) << hostile;
  }
}

TEST_F(NoteServiceTest, SortedNotesAreMostRecentFirstAndStable) {
  NoteService service = open();
  // Its updatedAt is kNow, far above 5 and 9, so it would otherwise lead the list.
  service.remove_note(0);  // the welcome note
  for (const NoteMetadata& note : std::vector<NoteMetadata>{{"a", "", "a", 0, 5, 0},
                                                            {"b", "", "b", 0, 9, 0},
                                                            {"c", "", "c", 0, 5, 0},
                                                            {"d", "", "d", 0, 9, 0}}) {
    service.append_note(note);
  }
  std::vector<std::string> ids;
  for (const auto& note : service.sorted_notes()) ids.push_back(note.id);
  // Higher updatedAt comes first: b and d have 9, a and c have 5. Each pair keeps the order in
  // which it was appended, which an unstable sort would not promise.
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "a", "c"}));
  EXPECT_EQ(service.notes()[0].id, "a");  // the index itself keeps its order
}

}  // namespace
}  // namespace vyn
