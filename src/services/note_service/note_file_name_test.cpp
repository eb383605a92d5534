/*
 * Checks is_storable_file_name against a table of names and expected answers, accepted near misses
 * first, then refused names.
 */
#include "services/note_service/note_file_name.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(NoteFileNameTest, OnlyNamesEverySystemCanStoreAreUsed) {
  // A std::string carries its length, so the entry built with length 6 keeps its NUL; cut there it
  // would be "a", which is storable.
  struct Case {
    std::string name;
    bool storable;
  };
  // "com10.md" passes because "10" follows COM: two bytes, so not a single digit, and not a
  // superscript either.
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
  // EXPECT_EQ carries on after a mismatch, so one run reports every wrong name, with control
  // characters escaped by PrintToString.
  for (const Case& c : cases) {
    EXPECT_EQ(is_storable_file_name(c.name), c.storable) << ::testing::PrintToString(c.name);
  }
}

}  // namespace
}  // namespace vyn
