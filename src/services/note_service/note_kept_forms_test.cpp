// Through the note commands, what the index's kept forms produce (the
// "index.json" written from kept pieces, the "list_notes" answer and the
// "notes:changed" payload) equals a fresh serialisation of the same list,
// byte for byte, after every step of a table of change sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/app_state.h"
#include "services/note_service/note_records.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using testing::HeadlessApp;
using testing::read_file;
using testing::write_file;

// Compact output on one line. The replace handler puts a substitute character in place of invalid
// UTF-8, where the default handler would throw.
std::string dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One run of a sequence: a core over its own data folder.
class CoreRun {
 public:
  // The listener is added before a sequence starts the app, so a change announced during start-up
  // is caught as well. It captures this object's address, so a run must stay where it was built.
  CoreRun() : app(false) {
    app.os->add_event_listener([this](const std::string& name, const CompactJson& payload) {
      if (name == "notes:changed") last_change = payload.text();
    });
  }

  std::filesystem::path notes_folder() const { return app.data_folder() / "notes"; }

  // The list the service holds, serialised afresh, against every form the
  // caches made of it.
  void expect_fresh(const std::string& step) {
    std::vector<NoteMetadata> list;
    {
      // The entries are copied inside this block so that the lock is released before "list_notes"
      // is invoked below.
      auto service = app.app->state().notes.lock();
      // A failed ASSERT leaves only this function; the sequence goes on with its next step.
      ASSERT_TRUE(service.has_value());
      for (const NoteMetadata& note : (*service)->notes()) list.push_back(note);
    }
    // The index file keeps the service's own order and is indented by two spaces, whereas the
    // answer and the payload are sorted and compact. That is why the unsorted list is used here.
    EXPECT_EQ(read_file(notes_folder() / "index.json"), notes_index_to_json(list).dump(2)) << step;
    std::vector<NoteMetadata> sorted = list;
    // The sort must be stable: notes with equal times have to stay in the service's order, or the
    // comparison would fail for notes created at the same moment.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const NoteMetadata& a, const NoteMetadata& b) { return a.updated_at > b.updated_at; });
    const std::string fresh_list = dumped(to_json(sorted));
    DispatchOutcome listed = app.invoke("list_notes");
    // Comparing text instead of parsed values also catches differences in spacing, escaping and
    // key order.
    EXPECT_EQ(listed.value.text(), fresh_list) << step;
    // Nothing is checked until a first event has arrived. After that the last payload is compared
    // even when a step sent none, so a change that was not announced shows up as a stale text.
    if (last_change) {
      EXPECT_EQ(*last_change, fresh_list) << step;
    }
  }

  std::string create(const std::string& title, const std::string& content = "text") {
    return app.ok("create_note", {{"input", {{"title", title}, {"content", content}}}})["id"];
  }

  HeadlessApp app;
  // The text of the last "notes:changed" payload, as the windows get it.
  std::optional<std::string> last_change;
};

// An empty "before" means that the app starts with the folder as it is.
struct Sequence {
  const char* name;
  // Before start-up: files to put in the notes folder.
  std::function<void(CoreRun&)> before;
  // Steps, each followed by the comparison.
  std::vector<std::function<void(CoreRun&)>> steps;
};

TEST(NoteKeptFormsTest, EveryFormEqualsAFreshSerialisation) {
  // Being static, it can be used in the lambdas below without a capture. It mixes characters that
  // JSON must escape (quotes, backslash, tab) with UTF-8 characters of two and four bytes.
  static const std::string kEscapes = "\"quoted\" \\ tab\t \u00e9 \U0001F4DD \u03a3";
  const Sequence sequences[] = {
      {"create, with equal times keeping creation order",
       nullptr,
       {[](auto& t) { t.create("one"); }, [](auto& t) { t.create("two"); },
        [](auto& t) {
          // The clock stood still for the first two notes, so they share a time; this one is later
          // and goes to the front of the sorted list.
          t.app.clock.advance(5);
          t.create(kEscapes, kEscapes);
        }}},
      {"update and rename move a note to the front; a blank title changes only the time",
       nullptr,
       {[](auto& t) {
          t.create("a");
          t.create("b");
          t.app.clock.advance(10);
        },
        [](auto& t) {
          const Json list = t.app.ok("list_notes");
          // The answer lists the newest first, so back() is the note at the end. The clock moved
          // on in the step before, and so the update takes that note to the front.
          t.app.ok("update_note", {{"input", {{"id", list.back()["id"]}, {"content", "new"}}}});
        },
        [](auto& t) {
          t.app.clock.advance(10);
          const Json list = t.app.ok("list_notes");
          t.app.ok("rename_note", {{"input", {{"id", list.back()["id"]}, {"newTitle", kEscapes}}}});
        },
        [](auto& t) {
          t.app.clock.advance(10);
          const Json list = t.app.ok("list_notes");
          t.app.ok("update_note", {{"input", {{"id", list.back()["id"]}, {"title", "  "}}}});
        }}},
      {"delete the first, the last and every note",
       nullptr,
       {[](auto& t) {
          for (const char* title : {"a", "b", "c", "d"}) {
            t.app.clock.advance(1);
            t.create(title);
          }
        },
        [](auto& t) {
          const Json list = t.app.ok("list_notes");
          t.app.ok("delete_note", {{"id", list.front()["id"]}});
        },
        [](auto& t) {
          const Json list = t.app.ok("list_notes");
          t.app.ok("delete_note", {{"id", list.back()["id"]}});
        },
        [](auto& t) {
          // The loop walks over one answer fetched before the first deletion, so deleting notes
          // does not disturb it.
          for (const Json& note : t.app.ok("list_notes")) {
            t.app.ok("delete_note", {{"id", note["id"]}});
          }
        },
        [](auto& t) { t.create("after"); }}},
      {"a damaged index is kept aside and the welcome note starts a new one",
       [](auto& t) {
         std::filesystem::create_directories(t.notes_folder());
         // The text breaks off inside the array and cannot be parsed as JSON.
         write_file(t.notes_folder() / "index.json", "{\"notes\": [ damaged");
       },
       {[](auto&) {}, [](auto& t) { t.create("after the damage"); }}},
      {"an index with unknown keys and its own spacing is written in the app's form",
       [](auto& t) {
         std::filesystem::create_directories(t.notes_folder());
         // "extra" and "more" are not part of a note or of the index, so they must be gone once
         // the app writes the file. Both notes have the update time 2, which makes their order
         // depend on the stable sort. The title of "y" is a JSON escape that is read as the letter
         // itself.
         write_file(
             t.notes_folder() / "index.json",
             "{\"notes\":[{\"id\":\"x\",\"title\":\"T\",\"fileName\":\"x.md\",\"createdAt\":1,"
             "\"updatedAt\":2,\"size\":0,\"extra\":true},{\"id\":\"y\",\"title\":\"\\u00e9\","
             "\"fileName\":\"y.md\",\"createdAt\":3,\"updatedAt\":2,\"size\":0}],\"more\":1}");
       },
       {[](auto& t) {
          t.app.ok("rename_note", {{"input", {{"id", "y"}, {"newTitle", "Y"}}}});
        },
        [](auto& t) {
          t.app.ok("delete_note", {{"id", "x"}});
        }}},
      {"a failed save is made good by the next one",
       nullptr,
       {[](auto& t) { t.create("kept"); },
        [](auto& t) {
          // A folder where the temporary file goes: the save fails.
          std::filesystem::create_directory(t.notes_folder() / "index.json.tmp");
          const Json list = t.app.ok("list_notes");
          // The rename has to report an error. The comparison runs only after the whole step, when
          // the folder is gone and the next create has saved, so the file must then match whatever
          // list the service holds.
          t.app.err("rename_note",
                    {{"input", {{"id", list.front()["id"]}, {"newTitle", "lost?"}}}});
          std::filesystem::remove(t.notes_folder() / "index.json.tmp");
          t.create("then saved");
        }}},
  };
  // Each sequence gets its own app and data folder, so notes from one cannot affect the next.
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    CoreRun run;
    // The files must be in place before start-up, which is when an existing index is to be found.
    if (sequence.before) sequence.before(run);
    ASSERT_TRUE(run.app.start()) << run.app.errors.str();
    for (size_t step = 0; step < sequence.steps.size(); ++step) {
      sequence.steps[step](run);
      run.expect_fresh("step " + std::to_string(step));
    }
  }
}

}  // namespace
}  // namespace vyn
