/*
 * Runs the note commands through a headless app, from command name and Json arguments to the
 * answer, and checks the files in the notes folder, the index and the events sent. The fixture
 * starts its tests with an empty list, a set time zone and a clock the tests advance by hand, so
 * file names and times can be compared exactly. The search tests build on it, mostly creating one
 * note, searching and deleting it again. The last group builds its own app, because one of its
 * tests has to place an index before the app starts.
 */
#include "services/note_service/note_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/app_state.h"
#include "common/os_files.h"
#include "services/note_service/note_service.h"
#include "support/os_test_support.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::HeadlessApp;
using testing::read_file;
using testing::write_file;

// Builds an Internal error as the commands answer it: an object whose single key is the error
// kind.
Json internal(const std::string& text) { return Json{{"Internal", text}}; }

class NoteCommandsTest : public ::testing::Test {
 protected:
  // Leaves no notes and no recorded events; the first list_notes answer has to hold the welcome
  // note, or at(0) throws.
  NoteCommandsTest() {
    app.emplace();
    // Start from no notes at all: the welcome note is covered by the store's
    // own tests.
    const Json welcome = app->ok("list_notes").at(0);
    app->ok("delete_note", {{"id", welcome["id"]}});
    app->os->clear_events();
  }

  std::filesystem::path notes_folder() const { return app->data_folder() / "notes"; }

  Json create(const Json& input) { return app->ok("create_note", {{"input", input}}); }

  // The "notes:changed" events sent since the last call.
  std::vector<Json> changes() {
    std::vector<Json> payloads;
    for (const auto& event : app->os->events()) {
      if (event.name == "notes:changed") payloads.push_back(event.payload);
    }
    // Clears all recorded events, whatever their name, so calling this and ignoring the result
    // resets the record before the step under test.
    app->os->clear_events();
    return payloads;
  }

  // Declared before app, so the zone is in place before the app is built and outlives it.
  testing::ScopedTimeZone zone{"UTC0"};  // note file names carry the local date
  std::optional<HeadlessApp> app;
};

TEST_F(NoteCommandsTest, CreateCleansTheTitleAndWritesTheFile) {
  // An empty input is valid: the title falls back to "Untitled" and the content to empty text.
  const Json plain = create(Json::object());
  EXPECT_EQ(plain["title"], "Untitled");
  EXPECT_EQ(plain["content"], "");
  EXPECT_EQ(plain["size"], 0);
  // The name carries the local date of the creation time below, with two digits each for year,
  // month and day.
  EXPECT_EQ(plain["fileName"], "note251206.md");
  EXPECT_EQ(plain["createdAt"], 1'765'000'000'000u);
  EXPECT_EQ(plain["updatedAt"], plain["createdAt"]);
  EXPECT_EQ(read_file(notes_folder() / "note251206.md"), "");
  // Compared as a list, so the order of the keys in the answer is checked along with their names.
  const std::vector<std::string> keys = {"id",        "title",     "fileName", "content",
                                         "createdAt", "updatedAt", "size"};
  std::vector<std::string> actual_keys;
  for (const auto& [key, value] : plain.items()) actual_keys.push_back(key);
  EXPECT_EQ(actual_keys, keys);

  const Json cleaned =
      create({{"title", " \u3000 Word \t"}, {"content", "  caf\u00e9 \n"}, {"extra", 1}});
  EXPECT_EQ(cleaned["title"], "Word");
  EXPECT_EQ(cleaned["content"], "  caf\u00e9 \n");  // content is never trimmed
  // Two spaces, three plain letters, two bytes for the accented one, a space and a line feed make
  // 2 + 3 + 2 + 1 + 1 = 9.
  EXPECT_EQ(cleaned["size"], 9);                    // bytes, not characters
  EXPECT_EQ(cleaned["fileName"], "note251206_2.md");
  EXPECT_EQ(read_file(notes_folder() / "note251206_2.md"), "  caf\u00e9 \n");

  EXPECT_EQ(create({{"title", "   "}, {"content", nullptr}})["title"], "Untitled");
  // The blank-titled note just above took note251206_3.md; the first note of a day has no number.
  EXPECT_EQ(create({{"title", "x"}})["fileName"], "note251206_4.md");
}

TEST_F(NoteCommandsTest, EveryChangeSendsTheSortedListOnce) {
  const Json first = create({{"title", "first"}});
  EXPECT_EQ(changes(), std::vector<Json>{app->ok("list_notes")});
  app->clock.advance(1000);
  const Json second = create({{"title", "second"}});
  auto sent = changes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], app->ok("list_notes"));
  EXPECT_EQ(sent[0][0]["id"], second["id"]);
  // The full note answer has seven keys; the list leaves out content.
  EXPECT_EQ(sent[0][0].size(), 6u);  // metadata only, no content

  app->clock.advance(1000);
  // An update that names only the id still sets the time, which is enough to reorder the list.
  app->ok("update_note", {{"input", {{"id", first["id"]}}}});
  sent = changes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0]["id"], first["id"]);  // the updated note moves to the front
  app->ok("rename_note", {{"input", {{"id", second["id"]}, {"newTitle", "again"}}}});
  EXPECT_EQ(changes().size(), 1u);
  app->ok("delete_note", {{"id", first["id"]}});
  sent = changes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), 1u);
  // Reading, listing and searching change nothing and send nothing.
  app->ok("read_note", {{"id", second["id"]}});
  app->ok("list_notes");
  app->ok("search_notes", {{"query", "again"}});
  EXPECT_TRUE(changes().empty());
}

TEST_F(NoteCommandsTest, NotesWithEqualTimesKeepTheirCreationOrder) {
  std::vector<Json> ids;
  // The clock stands still here, so the three notes share one update time and only the tie rule
  // decides: creation order, not newest first.
  for (const char* title : {"a", "b", "c"}) ids.push_back(create({{"title", title}})["id"]);
  const Json listed = app->ok("list_notes");
  ASSERT_EQ(listed.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(listed[k]["id"], ids[k]) << k;
  const Json searched = app->ok("search_notes", {{"query", " "}});
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(searched[k]["id"], ids[k]) << k;
}

TEST_F(NoteCommandsTest, ReadAnswersTheFileOrEmptyTextWhenItIsGone) {
  const Json note = create({{"title", "t"}, {"content", "body"}});
  const Json read = app->ok("read_note", {{"id", note["id"]}});
  EXPECT_EQ(read, note);
  std::filesystem::remove(notes_folder() / note["fileName"].get<std::string>());
  // A file that is gone is no error: the entry remains and its text counts as empty.
  EXPECT_EQ(app->ok("read_note", {{"id", note["id"]}})["content"], "");
  EXPECT_EQ(app->ok("read_note", {{"id", note["id"]}})["size"], 4);  // the index is not changed
}

TEST_F(NoteCommandsTest, UnreadableFilesAreReportedByReadOnly) {
  const Json broken = create({{"title", "broken"}});
  const Json folder = create({{"title", "folder"}});
  const auto broken_path = notes_folder() / broken["fileName"].get<std::string>();
  const auto folder_path = notes_folder() / folder["fileName"].get<std::string>();
  // The single byte E9 opens a three-byte sequence in UTF-8, and the space after it breaks that
  // sequence.
  write_file(broken_path, "caf\xE9 in Latin-1");
  std::filesystem::remove(folder_path);
  // Something exists at the path but is no regular file, which is an error, unlike a file that is
  // gone.
  std::filesystem::create_directory(folder_path);

  EXPECT_EQ(
      app->err("read_note", {{"id", broken["id"]}}),
      (Json{{"StorageError", "Failed to read note file: stream did not contain valid UTF-8"}}));
  EXPECT_EQ(app->err("read_note", {{"id", folder["id"]}}),
            (Json{{"StorageError", "Failed to read note file: the note file is not a regular file"}}));
  // Updating without content and searching read them as empty text.
  EXPECT_EQ(app->ok("update_note", {{"input", {{"id", broken["id"]}}}})["content"], "");
  // The update above wrote nothing back, so the file still contains "Latin"; it stays unfound
  // because the undecodable text is searched as empty.
  EXPECT_EQ(app->ok("search_notes", {{"query", "latin"}}), Json::array());
}

TEST_F(NoteCommandsTest, UnknownIdsAreNamedInTheError) {
  create({{"title", "kept"}});
  changes();
  const Json before = app->ok("list_notes");
  const std::string id = "3f1c0000-0000-4000-8000-00000000000A";
  EXPECT_EQ(app->err("read_note", {{"id", id}}), internal("Note with id '" + id + "' not found"));
  EXPECT_EQ(app->err("update_note", {{"input", {{"id", id}, {"content", "x"}}}}),
            internal("Note with id '" + id + "' not found"));
  EXPECT_EQ(app->err("rename_note", {{"input", {{"id", id}, {"newTitle", "x"}}}}),
            internal("Note with id '" + id + "' not found"));
  EXPECT_EQ(app->err("delete_note", {{"id", id}}), internal("Note with id '" + id + "' not found"));
  // Ids are compared exactly.
  const std::string kept_id = before[0]["id"];
  EXPECT_EQ(app->err("delete_note", {{"id", " " + kept_id}}),
            internal("Note with id ' " + kept_id + "' not found"));
  EXPECT_EQ(app->ok("list_notes"), before);
  EXPECT_TRUE(changes().empty());
}

TEST_F(NoteCommandsTest, UpdateChangesOnlyWhatIsGiven) {
  const Json note = create({{"title", "Title"}, {"content", "original text"}});
  const std::string file = note["fileName"];
  app->clock.advance(5000);
  // Only the id is given, so just the time moves, by the 5000 milliseconds the clock was advanced.
  const Json touched = app->ok("update_note", {{"input", {{"id", note["id"]}}}});
  EXPECT_EQ(touched["title"], "Title");
  EXPECT_EQ(touched["content"], "original text");
  EXPECT_EQ(touched["updatedAt"], 1'765'000'005'000u);
  EXPECT_EQ(touched["createdAt"], note["createdAt"]);

  // The size stays as stored when no content is given, even if the file
  // changed behind the program's back.
  write_file(notes_folder() / file, "edited elsewhere");
  const Json blank_title =
      app->ok("update_note", {{"input", {{"id", note["id"]}, {"title", " \t "}}}});
  EXPECT_EQ(blank_title["title"], "Title");
  EXPECT_EQ(blank_title["content"], "edited elsewhere");
  // "original text" has 13 bytes; the file now holds the 16 of "edited elsewhere".
  EXPECT_EQ(blank_title["size"], 13);

  // Empty text counts as given content and clears the file, while a blank title counts as not
  // given.
  const Json emptied = app->ok(
      "update_note", {{"input", {{"id", note["id"]}, {"title", "  New  "}, {"content", ""}}}});
  EXPECT_EQ(emptied["title"], "New");
  EXPECT_EQ(emptied["content"], "");
  EXPECT_EQ(emptied["size"], 0);
  EXPECT_EQ(emptied["fileName"], file);
  EXPECT_EQ(read_file(notes_folder() / file), "");
  EXPECT_EQ(app->ok("list_notes")[0], (Json{{"id", note["id"]},
                                            {"title", "New"},
                                            {"fileName", file},
                                            {"createdAt", note["createdAt"]},
                                            {"updatedAt", 1'765'000'005'000u},
                                            {"size", 0}}));
}

TEST_F(NoteCommandsTest, RenameTrimsTheTitleAndKeepsTheFile) {
  const Json note = create({{"title", "Old"}, {"content", "text"}});
  changes();
  EXPECT_EQ(app->err("rename_note", {{"input", {{"id", note["id"]}, {"newTitle", "  "}}}}),
            (Json{{"InvalidInput", "Note title cannot be empty"}}));
  EXPECT_TRUE(changes().empty());
  app->clock.advance(10);
  // The no-break space in front is two bytes in UTF-8 and is trimmed like an ordinary space.
  const Json renamed =
      app->ok("rename_note", {{"input", {{"id", note["id"]}, {"newTitle", "\u00A0New name "}}}});
  EXPECT_EQ(renamed["title"], "New name");
  EXPECT_EQ(renamed["fileName"], note["fileName"]);
  EXPECT_EQ(renamed["content"], "text");
  EXPECT_EQ(renamed["size"], 4);
  EXPECT_EQ(renamed["updatedAt"], 1'765'000'000'010u);
}

TEST_F(NoteCommandsTest, DeleteRemovesTheEntryAndTheFile) {
  const Json first = create({{"title", "1"}});
  const Json second = create({{"title", "2"}});
  const Json third = create({{"title", "3"}});
  EXPECT_EQ(app->ok("delete_note", {{"id", second["id"]}}), Json(nullptr));
  EXPECT_FALSE(std::filesystem::exists(notes_folder() / second["fileName"].get<std::string>()));
  const Json index = Json::parse(read_file(notes_folder() / "index.json"));
  ASSERT_EQ(index["notes"].size(), 2u);
  EXPECT_EQ(index["notes"][0]["id"], first["id"]);
  EXPECT_EQ(index["notes"][1]["id"], third["id"]);
  // A note whose file is already gone is deleted all the same.
  std::filesystem::remove(notes_folder() / third["fileName"].get<std::string>());
  app->ok("delete_note", {{"id", third["id"]}});
  EXPECT_EQ(app->ok("list_notes").size(), 1u);
}

TEST_F(NoteCommandsTest, FailedWritesReportTheirStepAndSendNothing) {
  const Json note = create({{"title", "Title"}, {"content", "kept"}});
  changes();
  const std::string file = note["fileName"];
  // A folder where the temporary file would go makes the file write fail.
  std::filesystem::create_directory(notes_folder() / (file + ".tmp"));
  // The system's own wording differs between platforms, so it is replaced by a neutral text before
  // comparing.
  EXPECT_EQ(testing::elide_os_error(app->err(
                "update_note",
                {{"input", {{"id", note["id"]}, {"title", "Other"}, {"content", "new"}}}})),
            (Json{{"StorageError", "Failed to update note content: <os error>"}}));
  EXPECT_EQ(app->ok("read_note", {{"id", note["id"]}}), note);  // title not applied either

  // The existing note holds note251206.md, so the next name given out is note251206_2.md, and the
  // folder blocks its temporary file.
  std::filesystem::create_directory(notes_folder() / "note251206_2.md.tmp");
  EXPECT_EQ(testing::elide_os_error(app->err("create_note", {{"input", {{"title", "new"}}}})),
            (Json{{"StorageError", "Failed to write new note file: <os error>"}}));
  EXPECT_EQ(app->ok("list_notes").size(), 1u);
  EXPECT_TRUE(changes().empty());
}

TEST_F(NoteCommandsTest, AFailedIndexSaveKeepsTheChangeForTheNextSave) {
  // The note's own file can be written; only the temporary file of the index is blocked, so the
  // command fails while saving the index.
  std::filesystem::create_directory(notes_folder() / "index.json.tmp");
  const Json error = app->err("create_note", {{"input", {{"title", "pending"}}}});
  EXPECT_EQ(testing::elide_os_error(error),
            (Json{{"StorageError", "Failed to write notes index: <os error>"}}));
  // Events are sent after a successful save, so the unsaved note is not announced even though it
  // is listed below.
  EXPECT_TRUE(changes().empty());
  EXPECT_EQ(app->ok("list_notes").size(), 1u);  // in memory
  std::filesystem::remove(notes_folder() / "index.json.tmp");
  create({{"title", "next"}});
  // The later save writes the whole list, including the note whose own save failed, in creation
  // order.
  const Json index = Json::parse(read_file(notes_folder() / "index.json"));
  ASSERT_EQ(index["notes"].size(), 2u);
  EXPECT_EQ(index["notes"][0]["title"], "pending");
}

TEST_F(NoteCommandsTest, APoisonedLockFailsEveryCommand) {
  const Json note = create({{"title", "t"}});
  // Poisoned after the note exists, so that its id is valid and the commands can fail only at the
  // lock.
  app->app->state().notes.poison();
  const std::pair<const char*, Json> commands[] = {
      {"list_notes", Json::object()},
      {"read_note", {{"id", note["id"]}}},
      {"create_note", {{"input", Json::object()}}},
      {"update_note", {{"input", {{"id", note["id"]}}}}},
      {"delete_note", {{"id", note["id"]}}},
      {"rename_note", {{"input", {{"id", note["id"]}, {"newTitle", "x"}}}}},
      {"search_notes", {{"query", "t"}}},
  };
  for (const auto& [command, args] : commands) {
    EXPECT_EQ(app->err(command, args), internal("Note service mutex poisoned")) << command;
  }
}

TEST_F(NoteCommandsTest, ChangesSurviveARestart) {
  const Json note = create({{"title", "Persisted"}, {"content", "on disk"}});
  // State is loaded again from the folder, so the checks below depend on what the commands had put
  // on disk.
  app->restart();
  const Json listed = app->ok("list_notes");
  ASSERT_EQ(listed.size(), 1u);  // no welcome note: the index is not empty
  EXPECT_EQ(app->ok("read_note", {{"id", note["id"]}}), note);
}

// --- search ----------------------------------------------------------------

class NoteSearchTest : public NoteCommandsTest {
 protected:
  // The snippet of a one-note search.
  Json snippet_for(const std::string& content, const std::string& query) {
    const Json note = create({{"title", "x"}, {"content", content}});
    const Json results = app->ok("search_notes", {{"query", query}});
    // Removed again so that the next call also searches a single note.
    app->ok("delete_note", {{"id", note["id"]}});
    // A text in place of the snippet makes a comparison fail readably instead of reading past the
    // end of the results.
    if (results.size() != 1) return "no result";
    return results[0]["snippet"];
  }
};

TEST_F(NoteSearchTest, ABlankQueryListsEveryNoteWithoutSnippets) {
  const Json older = create({{"title", "older"}, {"content", "text"}});
  app->clock.advance(1);
  const Json newer = create({{"title", "newer"}});
  const Json results = app->ok("search_notes", {{"query", " \u3000\n"}});
  EXPECT_EQ(results, (Json::array({
                         {{"id", newer["id"]},
                          {"title", "newer"},
                          {"fileName", newer["fileName"]},
                          {"snippet", nullptr},
                          {"updatedAt", newer["updatedAt"]}},
                         {{"id", older["id"]},
                          {"title", "older"},
                          {"fileName", older["fileName"]},
                          {"snippet", nullptr},
                          {"updatedAt", older["updatedAt"]}},
                     })));
}

TEST_F(NoteSearchTest, TitlesAndTextsMatchWhateverTheirCase) {
  const Json title_only = create({{"title", "Groceries LIST"}, {"content", "milk"}});
  app->clock.advance(1);
  const Json both = create({{"title", "list of books"}, {"content", "A short List."}});
  app->clock.advance(1);
  create({{"title", "unrelated"}, {"content", "nothing"}});
  const Json results = app->ok("search_notes", {{"query", "  LiSt "}});
  ASSERT_EQ(results.size(), 2u);
  // Results are ordered by time: this note was created a millisecond after title_only.
  EXPECT_EQ(results[0]["id"], both["id"]);
  EXPECT_EQ(results[0]["snippet"], "A short List.");
  EXPECT_EQ(results[1]["id"], title_only["id"]);
  // Only its title matches, so there is no text to show around a match.
  EXPECT_EQ(results[1]["snippet"], nullptr);
  EXPECT_EQ(app->ok("search_notes", {{"query", "absent"}}), Json::array());
}

TEST_F(NoteSearchTest, SnippetWindowAroundTheFirstMatch) {
  std::string text;  // 200 distinct-looking ASCII bytes without the query
  while (text.size() < 200) text += "abcdefghij";
  // Replaces five bytes instead of inserting them, so the text stays 200 bytes long wherever the
  // match is.
  const auto with_match_at = [&](size_t position) {
    std::string content = text;
    content.replace(position, 5, "MATCH");
    return content;
  };
  struct Case {
    size_t position;
    std::string expected;
  };
  // The window runs from 30 bytes before the match to 50 bytes after it, and dots mark a side
  // where text is left out. With a match at 30 it starts at byte 0, so there are no leading dots;
  // at 31 it starts at byte 1 and has them. With a match at 145 it ends at 145 + 5 + 50 = 200, the
  // length of the text, so there are no trailing dots; at 144 it ends at 199 and leaves out one
  // byte.
  const Case cases[] = {
      {10, with_match_at(10).substr(0, 10 + 5 + 50) + "..."},
      {30, with_match_at(30).substr(0, 30 + 5 + 50) + "..."},
      {31, "..." + with_match_at(31).substr(1, 30 + 5 + 50) + "..."},
      {145, "..." + with_match_at(145).substr(115)},  // ends exactly at the end
      {144, "..." + with_match_at(144).substr(114, 85) + "..."},
      {0, with_match_at(0).substr(0, 55) + "..."},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(snippet_for(with_match_at(entry.position), "match"), entry.expected)
        << "match at " << entry.position;
  }
  // Only the first match counts.
  EXPECT_EQ(snippet_for("one two one", "one"), "one two one");
}

TEST_F(NoteSearchTest, LineFeedsBecomeSpacesAndCarriageReturnsStay) {
  // The match starts at byte 12 and the whole text fits in the window, so there are no dots; the
  // carriage return stays in front of the space that replaces the line feed.
  EXPECT_EQ(snippet_for("first line\r\nsecond line\nthird", "second"),
            "first line\r second line third");
}

TEST_F(NoteSearchTest, SnippetsAreCutOnWholeCharacters) {
  // "é" is two bytes, "€" three, "📝" four.
  // The match is at byte 33, so the window would start at byte 3, inside the
  // euro sign (bytes 2-4): it starts at the sign instead.
  const std::string before = "ab\u20ac" + std::string(28, 'x') + "match";
  EXPECT_EQ(snippet_for(before, "match"), "...\u20ac" + std::string(28, 'x') + "match");

  // The window ends at 5 + 50 = 55; keeping the emoji moves that to 57, and "tail" is cut.
  const std::string after = "match" + std::string(48, 'b') + "\U0001F4DD" + "tail";
  // The window ends at byte 55, inside the emoji (bytes 53-56): it is kept whole.
  EXPECT_EQ(snippet_for(after, "match"), "match" + std::string(48, 'b') + "\U0001F4DD" + "...");

  // The emoji as the very first character, the window starting inside it.
  const std::string leading = "\U0001F4DD" + std::string(27, 'c') + "match";
  // The match is at byte 4 + 27 = 31, so the window would start at byte 1; moving back to the
  // emoji's first byte makes it start at 0.
  EXPECT_EQ(snippet_for(leading, "match"), leading);  // nothing left out: no "..."
}

TEST_F(NoteSearchTest, MatchesWhoseLowerCaseHasAnotherLengthAreFoundInTheStoredText) {
  // Each capital dotted I is two bytes that lower-case to three, so in the
  // lower-cased text the match lies further right than in the stored one.
  const std::string prefix = "\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130";
  // Ten two-byte capitals and 15 dashes put the stored match at 20 + 15 = 35, while in the
  // lower-cased text it is at 30 + 15 = 45. The stored window ends at 35 + 4 + 50 = 89 of 99
  // bytes, hence the trailing dots, and ten dots of the text are left out.
  const std::string content = prefix + std::string(15, '-') + "Word" + std::string(60, '.');
  // Stored match at 35: 30 bytes before it is byte 5, inside the third I.
  EXPECT_EQ(snippet_for(content, "WORD"),
            "..." + std::string("\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130") +
                std::string(15, '-') + "Word" + std::string(50, '.') + "...");
  // A query that is only part of one character's lower form covers that character.
  EXPECT_EQ(snippet_for("xx\u0130yy", "i"), "xx\u0130yy");
  // Final sigma: the query's lower form ends in the final letter.
  EXPECT_EQ(snippet_for("\u039F\u0394\u039F\u03A3 \u039F\u0394\u039F\u03A3\u0391",
                        "\u039F\u0394\u039F\u03A3"),
            "\u039F\u0394\u039F\u03A3 \u039F\u0394\u039F\u03A3\u0391");
}

// --- hostile index entries ---------------------------------------------------

TEST(NoteIndexSafetyTest, FileNamesFromTheIndexNeverReachOutsideTheNotesFolder) {
  testing::ScopedTimeZone zone("UTC0");
  // Passing false keeps the app from starting, so the index below is on disk before the app first
  // reads it.
  HeadlessApp app(false);
  const std::filesystem::path notes = app.data_folder() / "notes";
  const std::filesystem::path outside = app.data_home.path() / "outside.md";
  write_file(outside, "secret outside text");
  write_file(app.data_folder() / "sibling.md", "secret sibling text");
  // Names that lead out of the folder, and names that some system cannot
  // store (a notes folder may be carried to Windows).
  const std::vector<std::string> names = {
      "../../outside.md", os::utf8_of(outside), "../sibling.md", "", "..", "sub/../../sibling.md",
      "index.json",       "CON.md",             "what?.md",      "trailing.", "nul"};
  Json entries = Json::array();
  for (size_t k = 0; k < names.size(); ++k) {
    entries.push_back({{"id", "id" + std::to_string(k)},
                       {"title", "hostile " + std::to_string(k)},
                       {"fileName", names[k]},
                       {"createdAt", 1},
                       {"updatedAt", 1},
                       {"size", 19}});
  }
  write_file(notes / "index.json", Json{{"notes", entries}}.dump(2));
  ASSERT_TRUE(app.start());

  EXPECT_EQ(app.ok("list_notes").size(), names.size());  // listed as they are
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string id = "id" + std::to_string(k);
    SCOPED_TRACE(names[k]);
    // Reading answers empty text, not an error; a write to the same name is refused with one.
    const Json read = app.ok("read_note", {{"id", id}});
    EXPECT_EQ(read["content"], "");
    EXPECT_EQ(read["fileName"], names[k]);
    EXPECT_EQ(app.err("update_note", {{"input", {{"id", id}, {"content", "overwritten"}}}}),
              (Json{{"StorageError", "Failed to update note content: the file name \"" + names[k] +
                                         "\" is not a plain file name inside the notes folder"}}));
    // A title-only change touches no file and works.
    EXPECT_EQ(app.ok("rename_note", {{"input", {{"id", id}, {"newTitle", "renamed"}}}})["content"],
              "");
  }
  EXPECT_EQ(app.ok("search_notes", {{"query", "secret"}}), Json::array());
  for (size_t k = 0; k < names.size(); ++k) {
    // Deleting works for every entry, removing it from the list without touching what its name
    // points at.
    app.ok("delete_note", {{"id", "id" + std::to_string(k)}});
  }
  EXPECT_EQ(read_file(outside), "secret outside text");
  EXPECT_EQ(read_file(app.data_folder() / "sibling.md"), "secret sibling text");
  // index.json is itself among the names, so deleting that entry must not delete the index.
  EXPECT_TRUE(std::filesystem::exists(notes / "index.json"));
  EXPECT_EQ(app.ok("list_notes"), Json::array());
}

TEST(NoteIndexSafetyTest, OnlyRegularFilesOfAReasonableSizeAreReadAsNotes) {
  testing::ScopedTimeZone zone("UTC0");
  HeadlessApp app;
  const std::filesystem::path notes = app.data_folder() / "notes";
  const std::filesystem::path outside = app.data_home.path() / "outside.md";
  write_file(outside, "secret outside text");
  const auto note_file = [&](const Json& note) {
    return notes / os::path_from_utf8(note["fileName"].get<std::string>());
  };
  const auto read_error = [&](const Json& note) {
    return app.err("read_note", {{"id", note["id"]}});
  };

  // A note file larger than any note the app writes is shown as damaged.
  const Json huge = app.ok("create_note", {{"input", {{"title", "huge"}}}});
  write_file(note_file(huge), std::string(NoteService::kLargestNoteBytes + 1, 'h'));
  EXPECT_EQ(read_error(huge),
            (Json{{"StorageError", "Failed to read note file: the note file is larger than " +
                                       std::to_string(NoteService::kLargestNoteBytes) +
                                       " bytes"}}));
  // And the app never writes one.
  EXPECT_EQ(app.err("update_note",
                    {{"input",
                      {{"id", huge["id"]},
                       {"content", std::string(NoteService::kLargestNoteBytes + 1, 'x')}}}}),
            (Json{{"StorageError", "Failed to update note content: the note is larger than " +
                                       std::to_string(NoteService::kLargestNoteBytes) +
                                       " bytes"}}));

  // A note file that is a link, even to a readable file, is not followed.
  const Json linked = app.ok("create_note", {{"input", {{"title", "linked"}}}});
  // A link cannot be created where a file already exists.
  std::filesystem::remove(note_file(linked));
  std::error_code error;
  std::filesystem::create_symlink(outside, note_file(linked), error);
  // Some systems refuse to create links; the link check is then skipped, and the later checks
  // still hold because the file is simply gone.
  if (!error) {
    EXPECT_EQ(read_error(linked),
              (Json{{"StorageError",
                     "Failed to read note file: the note file is a link, not a regular file"}}));
  }
  EXPECT_EQ(app.ok("search_notes", {{"query", "secret"}}), Json::array());
  // The oversized file is full of the letter h, so finding nothing shows that its text counts as
  // empty in a search.
  EXPECT_EQ(app.ok("search_notes", {{"query", "hhhh"}}), Json::array());
  // The welcome note is the third, as this app starts without the fixture that deletes it.
  EXPECT_EQ(app.ok("list_notes").size(), 3u);
  EXPECT_EQ(read_file(outside), "secret outside text");
}

}  // namespace
}  // namespace vyn
