/*
 * Most of these tests apply the same changes to an index and to a plain vector of records, then
 * compare the index's kept texts with fresh dumps made from the vector. Forms are also asked for
 * before and between changes, because a stale one can show up only if it was kept first. The last
 * two tests look at a payload taken before later changes and at text that is not UTF-8.
 */
#include "services/note_service/notes_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "text/unicode_text.h"

namespace vyn {
namespace {

// Copies the text out at once, because the pieces are views that the next change of the index may
// end.
std::string joined(const std::vector<std::string_view>& pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// Sorts by time alone and relies on stability for ties, so it checks the display order without
// using the index's order numbers.
std::vector<NoteMetadata> reference_sorted(std::vector<NoteMetadata> notes) {
  std::stable_sort(notes.begin(), notes.end(), [](const NoteMetadata& a, const NoteMetadata& b) {
    return a.updated_at > b.updated_at;
  });
  return notes;
}

// Every kept form equals a fresh serialisation of the same list.
void expect_fresh(const NotesIndex& index, const std::vector<NoteMetadata>& reference,
                  const std::string& step) {
  // If the lists themselves differ, the helper stops here, since comparing texts derived from them
  // would add only noise.
  ASSERT_EQ(index.to_vector(), reference) << step;
  EXPECT_EQ(joined(index.file_pieces()), notes_index_to_json(reference).dump(2)) << step;
  const auto sorted = reference_sorted(reference);
  EXPECT_EQ(index.sorted_notes(), sorted) << step;
  // An indent of -1 gives the compact form, false leaves non-ASCII characters unescaped, and
  // ill-formed bytes are replaced instead of throwing.
  EXPECT_EQ(index.sorted_json(),
            to_json(sorted).dump(-1, ' ', false, Json::error_handler_t::replace))
      << step;
  for (const NotesIndex::Entry* entry : index.sorted()) {
    EXPECT_EQ(index.lowered_title(*entry), text::to_lower(entry->note.title)) << step;
  }
}

// The id is copied into the record because the file name is built from it afterwards. The creation
// time is the same for all notes, so it cannot influence an order.
NoteMetadata note(std::string id, std::string title, uint64_t updated, uint64_t size = 0) {
  return NoteMetadata{id, std::move(title), id + ".md", 1'000, updated, size};
}

// The steps get an empty index and an empty reference list and must leave both with the same
// content; the name is printed when a comparison fails.
struct Sequence {
  const char* name;
  std::function<void(NotesIndex&, std::vector<NoteMetadata>&)> steps;
};

// Applies a change to the index and to the plain reference list alike.
void append(NotesIndex& index, std::vector<NoteMetadata>& reference, NoteMetadata note) {
  index.append(note);
  reference.push_back(std::move(note));
}
void change(NotesIndex& index, std::vector<NoteMetadata>& reference, size_t position,
            const std::function<void(NoteMetadata&)>& edit) {
  // Edits a copy, as at() is read-only and replace() needs the old record intact to see what
  // differs.
  NoteMetadata changed = index.at(position);
  edit(changed);
  index.replace(position, changed);
  reference[position] = changed;
}
void remove(NotesIndex& index, std::vector<NoteMetadata>& reference, size_t position) {
  // Also checks that the removed record is handed back whole.
  EXPECT_EQ(index.remove(position), reference[position]);
  reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(position));
}

// Runs each sequence on a new index whose forms were already asked for while it was empty, then
// compares everything once at the end.
TEST(NotesIndexTest, KeptFormsEqualAFreshSerialisationAfterEveryChange) {
  const Sequence sequences[] = {
      {"empty", [](NotesIndex&, std::vector<NoteMetadata>&) {}},
      {"create three, equal times keep creation order",
       [](NotesIndex& index, std::vector<NoteMetadata>& reference) {
         for (const char* id : {"a", "b", "c"}) append(index, reference, note(id, id, 5));
       }},
      {"update moves a note to the front, rename keeps its place in the file",
       [](NotesIndex& index, std::vector<NoteMetadata>& reference) {
         for (const char* id : {"a", "b", "c"}) append(index, reference, note(id, id, 5));
         // The third note now leads the display (c, a, b), while the file keeps a, b, c.
         change(index, reference, 2, [](NoteMetadata& n) { n.updated_at = 9; });
         change(index, reference, 0, [](NoteMetadata& n) { n.title = "Renamed \u00c9t\u00e9"; });
         // Only the size differs, so the kept lower-cased title is reused while the compact text
         // and the file run are made anew.
         change(index, reference, 1, [](NoteMetadata& n) { n.size = 12345; });
       }},
      {"an older time moves a note back (an index merged from elsewhere)",
       [](NotesIndex& index, std::vector<NoteMetadata>& reference) {
         for (uint64_t k = 0; k < 5; ++k)
           append(index, reference, note(std::to_string(k), "t", 10 + k));
         // Times 10 to 14 become 10, 11, 12, 13, 1, so the display goes from 4, 3, 2, 1, 0 to 3,
         // 2, 1, 0, 4.
         change(index, reference, 4, [](NoteMetadata& n) { n.updated_at = 1; });
         // Now ties with note 2 at 12 and is shown ahead of it by its lower order number: 3, 0, 2,
         // 1, 4.
         change(index, reference, 0, [](NoteMetadata& n) { n.updated_at = 12; });
       }},
      {"delete the first, the last and then everything",
       [](NotesIndex& index, std::vector<NoteMetadata>& reference) {
         for (uint64_t k = 0; k < 4; ++k) append(index, reference, note(std::to_string(k), "t", k));
         remove(index, reference, 0);
         // After the first removal the list is 1, 2, 3, so position 2 is the last note.
         remove(index, reference, 2);
         while (!reference.empty()) remove(index, reference, 0);
         // An emptied index has to accept notes again, although its order numbers do not start
         // over.
         append(index, reference, note("again", "again", 3));
       }},
      {"texts that need escaping",
       [](NotesIndex& index, std::vector<NoteMetadata>& reference) {
         // Covers quotes, backslashes, short escapes and a control character that has no short
         // form.
         append(index, reference, note("q", "\"quoted\" \\ back/slash \t\n\x01", 1));
         append(index, reference,
                note("u", "\U0001F4DD \u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2 \u0130", 2));
         change(index, reference, 0, [](NoteMetadata& n) { n.file_name = "a \"b\".md"; });
       }},
      {"a whole list replaced, as after a damaged or merged index",
       [](NotesIndex& index, std::vector<NoteMetadata>& reference) {
         append(index, reference, note("x", "x", 1));
         reference = {note("m", "m", 7), note("n", "n", 7), note("o", "o", 8)};
         index.assign(reference);
         // Ties with m and n at 7 and has to come after them: o, m, n, p.
         append(index, reference, note("p", "p", 7));
       }},
      {"the same id twice: the first is the one found",
       [](NotesIndex& index, std::vector<NoteMetadata>& reference) {
         append(index, reference, note("d", "first", 1));
         // The newer duplicate is displayed first, yet lookups by id follow index order and find
         // the older one.
         append(index, reference, note("d", "second", 2));
         EXPECT_EQ(index.position_of("d"), 0u);
         EXPECT_EQ(index.find("d")->title, "first");
         EXPECT_EQ(index.position_of("D"), std::nullopt);
       }},
  };
  for (const Sequence& sequence : sequences) {
    NotesIndex index;
    std::vector<NoteMetadata> reference;
    // Forms asked for before a change must not survive it.
    (void)index.file_pieces();
    (void)index.sorted_json();
    sequence.steps(index, reference);
    expect_fresh(index, reference, sequence.name);
  }
}

// The file is kept in runs of consecutive entries: changes at the edges of
// runs, removals that move every later entry, and appends that open a new
// run each leave it equal to a fresh dump.
TEST(NotesIndexTest, ChangesAcrossFileRunsKeepTheFileFresh) {
  constexpr size_t run = NotesIndex::kFileRunLength;
  NotesIndex index;
  std::vector<NoteMetadata> reference;
  // Makes 197 entries: three full runs of 64 and a fourth holding 5.
  for (size_t k = 0; k < 3 * run + 5; ++k) {
    append(index, reference, note("n" + std::to_string(k), "Note " + std::to_string(k), k));
  }
  const auto rename_at = [&](size_t position) {
    change(index, reference, position, [](NoteMetadata& n) { n.title += " (changed)"; });
  };
  // The steps build on one another: each starts from the list the previous one left, so their
  // order matters.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"first entry", [&] { rename_at(0); }},
      {"last of a run", [&] { rename_at(run - 1); }},
      {"first of a run", [&] { rename_at(run); }},
      {"last entry", [&] { rename_at(reference.size() - 1); }},
      {"removed at a run's start", [&] { remove(index, reference, run); }},
      {"removed in the first run", [&] { remove(index, reference, 3); }},
      {"appended until a new run opens",
       [&] {
         // The two removals leave 195 entries, so this appends 62 to reach 257, and the entry at
         // position 256 opens a fifth run.
         while (reference.size() % run != 1) {
           append(index, reference, note("m" + std::to_string(reference.size()), "More", 1));
         }
       }},
      {"removed the last entry, closing that run",
       [&] { remove(index, reference, reference.size() - 1); }},
      {"removed the last",
       [&] {
         while (!reference.empty()) remove(index, reference, reference.size() - 1);
       }},
  };
  (void)index.file_pieces();
  for (const auto& [name, step] : steps) {
    step();
    // Besides checking, this joins every run again, so the next step starts with all of them kept
    // and has to drop the right ones.
    expect_fresh(index, reference, name);
  }
}

TEST(NotesIndexTest, RandomChangesKeepEveryFormFresh) {
  // A fixed seed lets a failing step be reproduced.
  std::mt19937 random(13);
  const std::string titles[] = {
      "Plan", "caf\u00e9", "\u0130stanbul", "A\"B", "\u03a3\u039f\u03a6\u0399\u0391", ""};
  NotesIndex index;
  std::vector<NoteMetadata> reference;
  for (int step = 0; step < 400; ++step) {
    // Of the ten values, 0 to 2 append, 3 to 7 change and 8 and 9 remove; an empty list always
    // gets an append.
    const int kind = static_cast<int>(random() % 10);
    if (reference.empty() || kind < 3) {
      append(index, reference,
             note("n" + std::to_string(step), titles[random() % 6], random() % 20, step));
    } else if (kind < 8) {
      const size_t position = random() % reference.size();
      change(index, reference, position, [&](NoteMetadata& n) {
        // Only twenty different times are used, so ties are frequent and the order number often
        // decides.
        if (random() % 2) n.updated_at = random() % 20;
        if (random() % 3 == 0) n.title = titles[random() % 6];
        n.size = random() % 100;
      });
    } else {
      remove(index, reference, random() % reference.size());
    }
    // Ask for some forms now and then, so some are kept across changes.
    if (random() % 3 == 0) {
      (void)index.file_pieces();
      (void)index.sorted_json();
    }
    // A check fills every form, so checking on each step would leave no stretch in which some are
    // kept and others are missing.
    if (step % 20 == 0) expect_fresh(index, reference, "step " + std::to_string(step));
  }
  expect_fresh(index, reference, "end");
}

// An event's payload taken before later changes still writes the list as it
// was when the event was sent.
TEST(NotesIndexTest, TakenSortedPiecesKeepTheListOfTheirMoment) {
  NotesIndex index({note("a", "Alpha", 10), note("b", "Beta", 20)});
  // Shares the compact texts with the index; the changes below make new strings and drop the
  // index's shares, but leave these as they are.
  const auto taken = index.sorted_pieces();
  const std::string then = index.sorted_json();
  index.replace(0, note("a", "Alpha renamed", 30));
  index.append(note("c", "Gamma", 5));
  index.remove(1);
  EXPECT_EQ(NotesIndex::join_sorted(*taken), then);
  EXPECT_EQ(NotesIndex::join_sorted(*index.sorted_pieces()), index.sorted_json());
  EXPECT_NE(index.sorted_json(), then);
  EXPECT_EQ(NotesIndex::join_sorted({}), "[]");
}

TEST(NotesIndexTest, TextsThatAreNotUtf8FailTheFileAsTheDumpDoes) {
  // The byte 0xff cannot occur in UTF-8.
  NotesIndex index({note("bad", "broken \xff title", 1)});
  // The expected message is taken from the dump itself, so the two errors are compared without
  // fixing their wording here.
  std::string dump_error;
  try {
    (void)notes_index_to_json(index.to_vector()).dump(2);
  } catch (const std::exception& error) {
    dump_error = error.what();
  }
  ASSERT_FALSE(dump_error.empty());
  try {
    (void)index.file_pieces();
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_EQ(error.what(), dump_error);
  }
  // Answers and events replace the bad byte, as their dump does.
  EXPECT_EQ(index.sorted_json(),
            to_json(index.sorted_notes()).dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace
}  // namespace vyn
