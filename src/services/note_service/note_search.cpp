/*
 * Turns matches into the JSON text of an answer, one object per note in the order given. Both
 * answer functions go through write_result, so a note has the same keys whether or not a query was
 * run. Snippets are cut from the bytes the cache holds at that moment, so the cache must be the
 * one that made the matches and must not change in between.
 */
#include "services/note_service/note_search.h"

#include <algorithm>

#include "common/json_writer.h"
#include "text/unicode_text.h"

namespace vyn {

std::string make_snippet(std::string_view content, text::TextSpan match) {
  constexpr size_t kBefore = 30;
  constexpr size_t kAfter = 50;
  // The test keeps the unsigned subtraction from wrapping: a match at byte 12 starts the excerpt
  // at 0, one at byte 100 at 70, or earlier if 70 falls inside a character.
  const size_t start =
      text::floor_char_boundary(content, match.begin < kBefore ? 0 : match.begin - kBefore);
  const size_t end =
      text::ceil_char_boundary(content, std::min(content.size(), match.end + kAfter));
  std::string snippet;
  snippet.reserve(end - start + 6);
  if (start > 0) snippet += "...";
  for (char c : content.substr(start, end - start)) snippet += c == '\n' ? ' ' : c;
  if (end < content.size()) snippet += "...";
  return snippet;
}

namespace {

void write_result(JsonWriter& out, const NoteMetadata& note,
                  const std::optional<std::string>& snippet) {
  out.element();
  out.begin_object();
  out.key("id");
  out.string(note.id);
  out.key("title");
  out.string(note.title);
  out.key("fileName");
  out.string(note.file_name);
  out.key("snippet");
  out.optional_string(snippet);
  out.key("updatedAt");
  out.number(note.updated_at);
  out.end_object();
}

}  // namespace

std::string search_results_json(const std::vector<NoteSearchCache::Match>& matches,
                                const NoteSearchCache& cache) {
  std::string text;
  JsonWriter out(text, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Replace);
  out.begin_array();
  for (const NoteSearchCache::Match& match : matches) {
    std::optional<std::string> snippet;
    // A note that matched by its title alone has no span and gets no snippet.
    if (match.content) snippet = make_snippet(cache.text_of(*match.entry), *match.content);
    write_result(out, match.entry->note, snippet);
  }
  out.end_array();
  return text;
}

std::string unsearched_results_json(const NotesIndex& index) {
  std::string text;
  JsonWriter out(text, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Replace);
  out.begin_array();
  for (const NotesIndex::Entry* entry : index.sorted()) {
    write_result(out, entry->note, std::nullopt);
  }
  out.end_array();
  return text;
}

}  // namespace vyn
