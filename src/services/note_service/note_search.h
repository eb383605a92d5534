// Search over notes: the excerpt shown for a match in the text, and the
// answer's JSON text. Pure functions; thread-compatible.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/note_service/note_search_cache.h"
#include "services/note_service/notes_index.h"
#include "text/lower_case_search.h"

namespace vyn {

// The excerpt around `match` in `content` (the text as stored): 30 bytes
// before the match and 50 after it, widened to whole characters, with line
// feeds shown as spaces and "..." on each side where text was left out.
std::string make_snippet(std::string_view content, text::TextSpan match);

// The answer of "search_notes" as compact JSON, written straight from the
// matches (exactly the dump of the NoteSearchResult array).
std::string search_results_json(const std::vector<NoteSearchCache::Match>& matches,
                                const NoteSearchCache& cache);
// The answer for an empty query: every note, in display order, no snippet.
std::string unsearched_results_json(const NotesIndex& index);

}  // namespace vyn
