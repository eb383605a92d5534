// The search cache against the search it replaces: the same answers, byte
// for byte, whatever the app and other programs do to the notes between
// searches.
#include "services/note_service/note_search_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "app/app_state.h"
#include "common/files.h"
#include "services/note_service/note_search.h"
#include "services/note_service/note_upkeep.h"
#include "support/os_test_support.h"
#include "support/test_support.h"
#include "text/lower_case_search.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

using testing::HeadlessApp;
using testing::read_file;
using testing::write_file;

// "search_notes" as it was before any cache: every file read, every text
// lower-cased, at every search.
Json uncached_search(const NoteService& service, const std::string& raw_query) {
  const std::string query = text::to_lower(text::trim(raw_query));
  Json answer = Json::array();
  if (query.empty()) {
    for (const NoteMetadata& note : service.sorted_notes()) {
      answer.push_back(to_json(
          NoteSearchResult{note.id, note.title, note.file_name, std::nullopt, note.updated_at}));
    }
    return answer;
  }
  std::vector<NoteSearchResult> results;
  for (const NoteMetadata& note : service.notes()) {
    const bool title_match = text::find_in_lower_case(note.title, query).has_value();
    std::string content;
    if (const auto path = service.note_path(note.file_name)) {
      content = read_file_if_present(*path).value_or(std::nullopt).value_or(std::string());
    }
    auto match = text::find_in_lower_case(content, query);
    if (match && !text::is_valid_utf8(content)) match.reset();
    if (!title_match && !match) continue;
    results.push_back({note.id, note.title, note.file_name,
                       match ? std::optional(make_snippet(content, *match)) : std::nullopt,
                       note.updated_at});
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const NoteSearchResult& a, const NoteSearchResult& b) {
                     return a.updated_at > b.updated_at;
                   });
  for (const NoteSearchResult& result : results) answer.push_back(to_json(result));
  return answer;
}

std::string dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// How outside changes reach the app: reported by the folder watcher, as on
// the desktop, or found by the files' stamps where no watcher runs.
enum class OutsideChanges { Reported, FoundByStamps };

class NoteSearchCacheTest : public ::testing::TestWithParam<OutsideChanges> {
 protected:
  NoteSearchCacheTest() : app(false) {
    if (GetParam() == OutsideChanges::FoundByStamps) app.os->fail_folder_watch("no watcher here");
    EXPECT_TRUE(app.start()) << app.errors.str();
  }

  // Another program changed `path`: a watcher reports it.
  void changed_outside(const std::filesystem::path& path) {
    if (GetParam() == OutsideChanges::Reported) app.os->change_files({path});
  }

  std::filesystem::path notes_folder() const { return app.data_folder() / "notes"; }
  std::filesystem::path file_of(const Json& note) const {
    return notes_folder() / note["fileName"].get<std::string>();
  }

  // The answer as the browser host and the desktop send it.
  std::string search_text(const std::string& query) {
    DispatchOutcome outcome = app.invoke("search_notes", {{"query", query}});
    EXPECT_EQ(outcome.kind, DispatchOutcome::Kind::Ok) << outcome.value.text();
    return outcome.value.text();
  }

  std::string reference_text(const std::string& query) {
    auto service = app.app->state().notes.lock();
    return dumped(uncached_search(**service, query));
  }

  bool has_cache() {
    auto service = app.app->state().notes.lock();
    return (*service)->has_search_cache();
  }

  // New note file names carry the local date.
  testing::ScopedTimeZone zone{"UTC0"};
  HeadlessApp app;
};

// Texts mixing scripts, cases, line ends, letters whose lower case has
// another length, a capital sigma, and now and then a byte that is not UTF-8.
std::string random_text(std::mt19937& random) {
  static const std::vector<std::string> words = {"plan",
                                                 "Plan",
                                                 "PLAN",
                                                 "focus",
                                                 "Meeting",
                                                 "caf\u00e9",
                                                 "CAF\u00c9",
                                                 "Stra\u00dfe",
                                                 "STRASSE",
                                                 "\u0130stanbul",
                                                 "istanbul",
                                                 "\u03a3\u039f\u03a6\u0399\u0391",
                                                 "\u03c3\u03bf\u03c6\u03af\u03b1",
                                                 "\u041f\u0440\u0438\u0432\u0435\u0442",
                                                 "\u6771\u4eac",
                                                 "\U0001F4DD",
                                                 "\u212a",
                                                 "line\r\n",
                                                 "\n",
                                                 "  ",
                                                 "x",
                                                 "note",
                                                 "Notes",
                                                 "tab\t"};
  std::string text;
  const size_t length = random() % 8 == 0 ? 700 : random() % 40;  // some past 2 KB
  for (size_t k = 0; k < length; ++k) {
    text += words[random() % words.size()];
    text += ' ';
  }
  if (random() % 15 == 0) text.insert(random() % (text.size() + 1), "\xff");
  return text;
}

// A few words of a text, for a title (never blank).
std::string words_of(const std::string& text) {
  std::string title = std::string(text::trim(text.substr(0, 24)));
  return title.empty() || !text::is_valid_utf8(title) ? "x" : title;
}

std::string random_query(std::mt19937& random, const std::vector<std::string>& texts) {
  static const std::vector<std::string> fixed = {"plan",
                                                 "PLAN",
                                                 "caf\u00e9",
                                                 "strasse",
                                                 "STRASSE",
                                                 "i\u0307stanbul",
                                                 "\u0130STANBUL",
                                                 "\u03c3\u03bf\u03c6\u03b9\u03b1",
                                                 "\u03a3\u039f\u03a6\u0399\u0391",
                                                 "\u043f\u0440\u0438",
                                                 "k",
                                                 "\u212a",
                                                 "e",
                                                 "no such words",
                                                 "\U0001F4DD",
                                                 " ",
                                                 "",
                                                 "title 3",
                                                 "line\r",
                                                 "\xff"};
  if (texts.empty() || random() % 3 == 0) return fixed[random() % fixed.size()];
  // A piece of some note's text, cut anywhere, its case changed or not.
  const std::string& text = texts[random() % texts.size()];
  if (text.empty()) return "x";
  const size_t start = random() % text.size();
  std::string piece = text.substr(start, 1 + random() % 12);
  if (random() % 2) piece = text::to_lower(piece);
  return piece;
}

TEST_P(NoteSearchCacheTest, RandomisedAgainstTheUncachedSearch) {
  std::mt19937 random(20251206);
  std::vector<Json> notes;
  std::vector<std::string> texts;  // recent texts, for queries cut from them
  const auto remember = [&](const std::string& text) {
    texts.push_back(text);
    if (texts.size() > 50) texts.erase(texts.begin());
  };
  for (int k = 0; k < 40; ++k) {
    const std::string text = random_text(random);
    remember(text);
    app.clock.advance(random() % 3 * 1000);  // equal times now and then
    notes.push_back(app.ok(
        "create_note",
        {{"input",
          {{"title", "Title " + std::to_string(k) + " " + words_of(text)}, {"content", text}}}}));
  }
  // Outside edits now and then get a time long past, each a different one,
  // so that files are told apart by their stamps and not only re-read as
  // changed too lately to trust.
  auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  const auto age_now_and_then = [&](const std::filesystem::path& path) {
    if (random() % 2 == 0 || !std::filesystem::is_regular_file(path)) return;
    past += std::chrono::seconds(1);
    std::filesystem::last_write_time(path, past);
  };
  size_t queries = 0;
  for (int step = 0; step < 4000; ++step) {
    const int action = static_cast<int>(random() % 20);
    Json& note = notes[random() % notes.size()];
    const auto path = file_of(note);
    if (action < 12) {
      const std::string query = random_query(random, texts);
      // The command first, as it takes in the changes reported since the last.
      const std::string answer = search_text(query);
      ASSERT_EQ(answer, reference_text(query))
          << "step " << step << " query " << ::testing::PrintToString(query);
      ++queries;
    } else if (action == 12) {
      // Another program rewrites the file in place, sometimes with the same
      // length.
      std::string text = random_text(random);
      if (random() % 2 && std::filesystem::exists(path)) {
        text = read_file(path);
        if (!text.empty()) text[random() % text.size()] = "aZ\xc3"[random() % 3];
      }
      write_file(path, text);
      age_now_and_then(path);
      changed_outside(path);
      remember(text);
    } else if (action == 13) {
      // ... or replaces it through a temporary file, as editors do.
      const std::string text = random_text(random);
      write_file(notes_folder() / "elsewhere.tmp", text);
      std::filesystem::remove_all(path);
      std::filesystem::rename(notes_folder() / "elsewhere.tmp", path);
      age_now_and_then(path);
      changed_outside(notes_folder() / "elsewhere.tmp");
      changed_outside(path);
      remember(text);
    } else if (action == 14) {
      std::filesystem::remove(path);
      changed_outside(path);
    } else if (action == 15) {
      const std::string text = random_text(random);
      app.clock.advance(1000);
      // Fails where a folder took the file's place.
      DispatchOutcome updated =
          app.invoke("update_note", {{"input", {{"id", note["id"]}, {"content", text}}}});
      if (updated.kind == DispatchOutcome::Kind::Ok) note = updated.value.tree();
      remember(text);
    } else if (action == 16) {
      app.clock.advance(random() % 2 * 1000);
      note = app.ok(
          "rename_note",
          {{"input", {{"id", note["id"]}, {"newTitle", words_of(random_text(random)) + "."}}}});
    } else if (action == 17) {
      app.ok("delete_note", {{"id", note["id"]}});
      const std::string text = random_text(random);
      note = app.ok("create_note", {{"input", {{"title", "again"}, {"content", text}}}});
      remember(text);
    } else if (action == 18) {
      // A folder where a note's file was.
      std::filesystem::remove_all(path);
      if (random() % 2) std::filesystem::create_directory(path);
      changed_outside(path);
    } else {
      // Now and then the cache is let go and built again.
      app.clock.advance(NoteService::kSearchCacheIdleMs);
      note_upkeep_tick(app.app->context());
      ASSERT_FALSE(has_cache());
    }
  }
  EXPECT_GT(queries, 2000u);
}

TEST_P(NoteSearchCacheTest, AnOutsideEditIsSeenByTheNextSearch) {
  const Json note =
      app.ok("create_note", {{"input", {{"title", "t"}, {"content", "ancient words"}}}});
  const auto path = file_of(note);
  const auto hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  const auto set_time = [&](std::chrono::minutes later) {
    std::filesystem::last_write_time(path, hour_ago + later);
  };
  // The file's time is long past, so its stamp alone vouches for it.
  set_time(std::chrono::minutes(0));
  ASSERT_EQ(Json::parse(search_text("ancient")).size(), 1u);

  struct Edit {
    const char* what;
    std::function<void()> make;
    const char* word;
  };
  const Edit edits[] = {
      {"rewritten in place, same length, another time",
       [&] {
         write_file(path, "new words");
         set_time(std::chrono::minutes(1));
       },
       "new"},
      {"rewritten in place, another length, the same time",
       [&] {
         write_file(path, "longer words");
         set_time(std::chrono::minutes(1));
       },
       "longer"},
      {"replaced through a rename",
       [&] {
         write_file(notes_folder() / "x.tmp", "swapped words");
         std::filesystem::rename(notes_folder() / "x.tmp", path);
         set_time(std::chrono::minutes(1));
       },
       "swapped"},
      {"rewritten just now, the same length", [&] { write_file(path, "fresh words!!"); }, "fresh"},
      // Within the same tick of the file system's clock as the last read:
      // the stamp may not have changed at all.
      {"rewritten again at once, the same length", [&] { write_file(path, "again words!!"); },
       "again"},
      {"deleted", [&] { std::filesystem::remove(path); }, nullptr},
      {"back", [&] { write_file(path, "returned"); }, "returned"},
  };
  for (const Edit& edit : edits) {
    edit.make();
    changed_outside(path);
    const std::string answer = search_text(edit.word ? edit.word : "words");
    EXPECT_EQ(answer, reference_text(edit.word ? edit.word : "words")) << edit.what;
    if (edit.word) {
      EXPECT_EQ(Json::parse(search_text(edit.word)).size(), 1u) << edit.what;
    } else {
      EXPECT_EQ(Json::parse(search_text("words")).size(), 0u) << edit.what;
    }
  }
}

TEST_P(NoteSearchCacheTest, TheCacheIsLetGoAfterSomeMinutesWithoutASearch) {
  app.ok("create_note", {{"input", {{"title", "t"}, {"content", "kept in memory"}}}});
  EXPECT_FALSE(note_upkeep_tick(app.app->context()));  // nothing held: the loop rests
  const std::string first = search_text("memory");
  EXPECT_TRUE(has_cache());
  app.clock.advance(NoteService::kSearchCacheIdleMs - 1);
  EXPECT_TRUE(note_upkeep_tick(app.app->context()));
  EXPECT_TRUE(has_cache());
  app.clock.advance(1);
  EXPECT_FALSE(note_upkeep_tick(app.app->context()));
  EXPECT_FALSE(has_cache());
  EXPECT_EQ(search_text("memory"), first);  // built again, same answer
  // A search keeps it for another while.
  app.clock.advance(NoteService::kSearchCacheIdleMs - 1);
  search_text("kept");
  app.clock.advance(NoteService::kSearchCacheIdleMs - 1);
  EXPECT_TRUE(note_upkeep_tick(app.app->context()));
}

TEST_P(NoteSearchCacheTest, ListsAndSearchesAreWrittenAsTheirTreesWouldBe) {
  for (const char* title : {"a \"quoted\" title", "caf\u00e9", "tab\there"}) {
    app.clock.advance(1000);
    app.ok("create_note",
           {{"input", {{"title", title}, {"content", std::string("about ") + title}}}});
  }
  DispatchOutcome listed = app.invoke("list_notes");
  ASSERT_EQ(listed.kind, DispatchOutcome::Kind::Ok);
  {
    auto service = app.app->state().notes.lock();
    EXPECT_EQ(listed.value.text(), dumped(to_json((*service)->sorted_notes())));
  }
  for (const char* query : {"", "  ", "about", "zzz"}) {
    const std::string answer = search_text(query);
    EXPECT_EQ(answer, reference_text(query)) << query;
  }
}

INSTANTIATE_TEST_SUITE_P(Notes, NoteSearchCacheTest,
                         ::testing::Values(OutsideChanges::Reported, OutsideChanges::FoundByStamps),
                         [](const auto& info) {
                           return info.param == OutsideChanges::Reported ? "Reported"
                                                                         : "FoundByStamps";
                         });

}  // namespace
}  // namespace vyn
