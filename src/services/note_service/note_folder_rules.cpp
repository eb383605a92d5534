/*
 * Sorts a name found in the notes folder into a kind and works out a title for a note's text,
 * using only the strings passed in and keeping no state between calls. The classifier refuses
 * unsafe names before anything else, then recognises the index and its conflict copies, and lastly
 * asks the conflict-copy parser about names ending in ".md". The title search picks one line,
 * strips and shortens it, and falls back on the file name when nothing usable remains.
 */
#include "services/note_service/note_folder_rules.h"

#include "services/note_service/note_file_name.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

constexpr std::string_view kMarkdown = ".md";
constexpr std::string_view kConflictMark = ".sync-conflict-";
constexpr std::string_view kIndex = "index.json";
constexpr std::string_view kIndexConflictStart = "index.sync-conflict-";
constexpr size_t kTitleCharacters = 40;

bool has_unsafe_character(std::string_view name) {
  for (char c : name) {
    // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and the test
    // below 0x20 would refuse "café.md".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return true;
  }
  return false;
}

// The quick note's rule for one line: leading marks and white space gone,
// trimmed, at most 40 characters.
std::string title_of_line(std::string_view line) {
  // Each pass removes white space and then one mark, so mixed prefixes go too: "> # Plan" becomes
  // "Plan". A line of marks alone, such as "---", ends up empty.
  for (;;) {
    const std::string_view trimmed = text::trim(line);
    if (trimmed.empty()) return {};
    line = line.substr(static_cast<size_t>(trimmed.data() - line.data()));  // leading space gone
    const char first = line.front();
    if (first != '#' && first != '-' && first != '*' && first != '>') break;
    line.remove_prefix(1);
  }
  line = text::trim(line);
  size_t end = 0;
  for (size_t characters = 0; end < line.size() && characters < kTitleCharacters; ++characters) {
    // Rounding up to a character boundary adds one whole character per turn, so forty two-byte
    // letters give an end of 80 bytes and none is split.
    end = text::ceil_char_boundary(line, end + 1);
  }
  return std::string(line.substr(0, end));
}

bool is_heading(std::string_view line) {
  size_t marks = 0;
  while (marks < line.size() && line[marks] == '#') ++marks;
  return marks >= 1 && marks <= 6 && marks < line.size() &&
         (line[marks] == ' ' || line[marks] == '\t');
}

}  // namespace

NoteFolderFile classify_note_folder_name(std::string_view name) {
  if (name.empty() || !text::is_valid_utf8(name) || has_unsafe_character(name) ||
      !is_storable_file_name(name)) {
    return NoteFolderFile::Ignored;
  }
  if (name == kIndex) return NoteFolderFile::Index;
  // This has to come before the ".md" test below, which would make a ".json" name Ignored.
  if (name.starts_with(kIndexConflictStart) && name.ends_with(".json")) {
    return NoteFolderFile::IndexConflictCopy;
  }
  if (name.starts_with('.') || name.starts_with("~syncthing~") || name.ends_with('~') ||
      name.ends_with(".tmp") || !name.ends_with(kMarkdown) || name.size() == kMarkdown.size()) {
    return NoteFolderFile::Ignored;
  }
  if (conflict_copy_original(name)) return NoteFolderFile::NoteConflictCopy;
  return NoteFolderFile::Note;
}

std::optional<std::string> conflict_copy_original(std::string_view name) {
  const size_t mark = name.find(kConflictMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view rest = name.substr(mark + kConflictMark.size());
  // The extension starts at the first dot after the mark, so dots in the stem do no harm:
  // "a.b.sync-conflict-1-2-X.md" gives "a.b" and ".md".
  const size_t extension = rest.find('.');
  if (extension == std::string_view::npos || extension == 0) return std::nullopt;
  return std::string(name.substr(0, mark)) + std::string(rest.substr(extension));
}

std::string title_from_text(std::string_view text, std::string_view file_name) {
  std::optional<std::string_view> first_line;
  // With "<=", empty text still gets one pass, over an empty line; start then becomes size + 1 and
  // the loop ends.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (is_heading(line)) {
      first_line = line;
      break;
    }
    // The first line with content is only a candidate, because a heading further down still
    // replaces it.
    if (!first_line && !text::is_blank(line)) first_line = line;
    start = end + 1;
  }
  std::string title = first_line ? title_of_line(*first_line) : std::string();
  if (!title.empty() && text::is_valid_utf8(title)) return title;
  std::string_view stem = file_name;
  if (stem.ends_with(kMarkdown)) stem.remove_suffix(kMarkdown.size());
  std::string fallback(text::trim(stem));
  // A stem that trims to nothing, as with ".md", gives the whole file name back, so the title is
  // empty only when the file name is.
  return fallback.empty() ? std::string(file_name) : fallback;
}

}  // namespace vyn
