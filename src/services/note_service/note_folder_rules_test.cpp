/*
 * Checks the folder rules with tables of input and expected result, calling the functions directly
 * without any files on disk. One test covers the kind given to a name, one the original name
 * recovered from a conflict copy, and one the title taken from a note's text. The classifier
 * relies on the conflict-copy parser, so a change to how names are split can fail both of the
 * first two tests.
 */
#include "services/note_service/note_folder_rules.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The groups follow the reasons for refusal. The last row is the counterpart to the device names:
// "CON.md" is refused but "CONSOLE.md" is a note, so a device name must match the whole stem and
// not just its beginning. "Com1.md" and "nul.md" show that letter case makes no difference there,
// while "note.MD" shows that it does for the extension.
TEST(NoteFolderRulesTest, WhichNamesBecomeNotes) {
  const struct {
    std::string name;
    NoteFolderFile kind;
  } cases[] = {
      {"note251206.md", NoteFolderFile::Note},
      {"Shopping list.md", NoteFolderFile::Note},
      {"caf\u00e9 \U0001F4DD.md", NoteFolderFile::Note},
      {"a.b.md", NoteFolderFile::Note},
      {"3f1c0000-0000-4000-8000-00000000000a.md", NoteFolderFile::Note},
      // Conflict copies of notes and of the index.
      {"note251206.sync-conflict-20251206-101010-ABCDEFG.md", NoteFolderFile::NoteConflictCopy},
      {"index.json", NoteFolderFile::Index},
      {"index.sync-conflict-20251206-101010-ABCDEFG.json", NoteFolderFile::IndexConflictCopy},
      // Hidden files, and the synchroniser's and editors' temporary files.
      {".hidden.md", NoteFolderFile::Ignored},
      {".syncthing.note251206.md.tmp", NoteFolderFile::Ignored},
      {"~syncthing~note251206.md.tmp", NoteFolderFile::Ignored},
      {"~syncthing~note.md", NoteFolderFile::Ignored},
      {".#note.md", NoteFolderFile::Ignored},
      {"note.md~", NoteFolderFile::Ignored},
      {"note.md.tmp", NoteFolderFile::Ignored},
      {"index.json.tmp", NoteFolderFile::Ignored},
      {".md", NoteFolderFile::Ignored},
      // Other kinds of files, another case of the extension.
      {"note.txt", NoteFolderFile::Ignored},
      {"note.MD", NoteFolderFile::Ignored},
      {"note.markdown", NoteFolderFile::Ignored},
      {"index.damaged-1765000000000.json", NoteFolderFile::Ignored},
      {"notes.json", NoteFolderFile::Ignored},
      // Names refused for safety.
      {"", NoteFolderFile::Ignored},
      {"sub/note.md", NoteFolderFile::Ignored},
      {"..\\note.md", NoteFolderFile::Ignored},
      {"C:note.md", NoteFolderFile::Ignored},
      {"line\nbreak.md", NoteFolderFile::Ignored},
      {"bell\x07.md", NoteFolderFile::Ignored},
      {"latin1 caf\xE9.md", NoteFolderFile::Ignored},
      // Names another system cannot store: devices, characters it refuses.
      {"CON.md", NoteFolderFile::Ignored},
      {"nul.md", NoteFolderFile::Ignored},
      {"Com1.md", NoteFolderFile::Ignored},
      {"what?.md", NoteFolderFile::Ignored},
      {"a<b>.md", NoteFolderFile::Ignored},
      {"pipe|.md", NoteFolderFile::Ignored},
      {"star*.md", NoteFolderFile::Ignored},
      {"say \"hi\".md", NoteFolderFile::Ignored},
      {"CONSOLE.md", NoteFolderFile::Note},
  };
  for (const auto& entry : cases) {
    // EXPECT lets the remaining rows run after a mismatch, and the streamed name tells which row
    // failed.
    EXPECT_EQ(classify_note_folder_name(entry.name), entry.kind) << entry.name;
  }
}

TEST(NoteFolderRulesTest, ConflictCopiesNameTheirOriginal) {
  // An optional equals a plain string only when it holds a value, so these comparisons also check
  // that the name was recognised as a copy.
  EXPECT_EQ(conflict_copy_original("note251206.sync-conflict-20251206-101010-ABCDEFG.md"),
            "note251206.md");
  EXPECT_EQ(conflict_copy_original("a.b.sync-conflict-20251206-101010-ABCDEFG.md"), "a.b.md");
  // The parser keeps whatever extension follows the mark, so it also works for the index, although
  // the classifier recognises index copies by their prefix instead.
  EXPECT_EQ(conflict_copy_original("index.sync-conflict-20251206-101010-ABCDEFG.json"),
            "index.json");
  EXPECT_EQ(conflict_copy_original("note.md"), std::nullopt);
  // Nothing stands before the mark here, so there is no stem to name an original.
  EXPECT_EQ(conflict_copy_original(".sync-conflict-20251206-101010-ABCDEFG.md"), std::nullopt);
  // The mark is present, but "nodot" has no dot after it, so no extension can be found.
  EXPECT_EQ(conflict_copy_original("x.sync-conflict-nodot"), std::nullopt);
}

// In the row with seven marks the first line is only a candidate, and "## Two" replaces it. "- [ ]
// a task to do" loses its dash but keeps "[", which is not a leading mark. The row of accented
// letters has forty two-byte characters before "xyz": the result is 80 bytes long, which shows
// that the limit counts characters and not bytes.
TEST(NoteFolderRulesTest, TitlesComeFromTheFirstHeadingOrTheFirstLine) {
  const struct {
    std::string text;
    std::string title;
  } cases[] = {
      {"# Groceries\n\n- milk\n", "Groceries"},
      {"Intro line\n\n## Real title\n", "Real title"},  // a heading anywhere wins
      {"\n\n  plain first line  \nsecond", "plain first line"},
      {"- [ ] a task to do\n", "[ ] a task to do"},
      {"> quoted start", "quoted start"},
      {"#hashtag is not a heading\n", "hashtag is not a heading"},
      {"####### seven marks is not a heading\n## Two\n", "Two"},
      {"line one\r\nline two", "line one"},
      {"12345678901234567890123456789012345678901234567890",
       "1234567890123456789012345678901234567890"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9\u00e9\u00e9xyz",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9\u00e9\u00e9"},
      // Nothing left: the file's name.
      {"", "From the file"},
      {"---\n", "From the file"},
      {"   \n\t\n", "From the file"},
      {"#\n", "From the file"},
      {"caf\xE9 in Latin-1", "From the file"},
  };
  for (const auto& entry : cases) {
    // The file name is the same for each row, so a title of "From the file" means that the text
    // gave nothing usable.
    EXPECT_EQ(title_from_text(entry.text, "From the file.md"), entry.title) << entry.text;
  }
}

}  // namespace
}  // namespace vyn
