/*
 * Checks which file names a note may have and which name a new note gets. Both tests run tables of
 * cases through pure functions, with a set of strings standing in for the names in use, so no
 * folder is touched.
 */
#include "services/note_service/note_file_name.h"

#include <gtest/gtest.h>

#include <set>

namespace vyn {
namespace {

TEST(NoteFileNameTest, OnlyNamesEverySystemCanStoreAreUsed) {
  struct Case {
    std::string name;
    bool storable;
  };
  // The device check looks at the part before the first dot, less its trailing spaces: "AUX .md"
  // comes down to "AUX" and is refused. "com10.md" passes because two digits follow the prefix,
  // and "lpt.md" because none does. The explicit length of 6 keeps the zero byte inside the
  // string, which would otherwise end at "a".
  const Case cases[] = {
      {"note251206.md", true},
      {"note251206_2.md", true},
      {"caf\u00e9 \u65e5\u672c.md", true},
      {".hidden.md", true},
      {"CONSOLE.md", true},  // only the exact device names are reserved
      {"com10.md", true},
      {"lpt.md", true},
      {"nul_notes.md", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b.md", false},
      {"a\\b.md", false},
      {"c:note.md", false},
      {std::string("a\0b.md", 6), false},
      {"tab\there.md", false},
      {"line\nbreak.md", false},
      {"what?.md", false},
      {"star*.md", false},
      {"<tag>.md", false},
      {"quote\".md", false},
      {"pipe|.md", false},
      {"trailing.", false},
      {"trailing ", false},
      {"CON", false},
      {"con.md", false},
      {"Nul.tar.gz", false},
      {"AUX .md", false},
      {"prn", false},
      {"COM1.md", false},
      {"com0", false},
      {"LPT9.txt", false},
      {"com\u00B9.md", false},
      {"lpt\u00B3", false},
      {"CONIN$", false},
      {"conout$.md", false},
  };
  for (const Case& c : cases) {
    // PrintToString shows control characters in escaped form, so a failing name stays readable.
    EXPECT_EQ(is_storable_file_name(c.name), c.storable) << ::testing::PrintToString(c.name);
  }
}

TEST(NoteFileNameTest, ANewNoteIsNamedAfterItsLocalDayAndTheFirstFreeNumber) {
  struct Case {
    int year, month, day;
    std::set<std::string> taken;
    std::string name;
  };
  // Numbering takes the first gap, not the highest number plus one: with the plain name and "_3"
  // taken, "_2" is chosen. Two-digit years make 2000 and 2100 both start with "00".
  const Case cases[] = {
      {2025, 12, 6, {}, "note251206.md"},
      {2025, 12, 6, {"note251206.md"}, "note251206_2.md"},
      {2025, 12, 6, {"note251206.md", "note251206_2.md"}, "note251206_3.md"},
      {2025, 12, 6, {"note251206.md", "note251206_3.md"}, "note251206_2.md"},
      {2025, 12, 6, {"note251206_2.md"}, "note251206.md"},
      {2025, 12, 6, {"NOTE251206.md", "note251206.MD"}, "note251206.md"},  // exact names
      {2025, 12, 6, {"note251205.md", "note251207.md"}, "note251206.md"},
      {2000, 1, 1, {}, "note000101.md"},
      {1999, 12, 31, {}, "note991231.md"},
      {2100, 2, 28, {}, "note000228.md"},
  };
  for (const Case& c : cases) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so December 2025 is 125 and 11.
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    // One minute before midnight: the name must come from the local fields as given, with no shift
    // to another day.
    local.tm_hour = 23;
    local.tm_min = 59;
    const std::string name = new_note_file_name(
        local, [&](const std::string& candidate) { return c.taken.contains(candidate); });
    EXPECT_EQ(name, c.name) << c.year << "-" << c.month << "-" << c.day << " with "
                            << ::testing::PrintToString(c.taken);
  }
}

}  // namespace
}  // namespace vyn
