// The records of the notes: an index entry (NoteMetadata), a note with its
// text, a search result, and their JSON forms. Plain values; thread-compatible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace vyn {

// One entry of "index.json".
struct NoteMetadata {
  std::string id;
  std::string title;
  std::string file_name;
  uint64_t created_at = 0;
  uint64_t updated_at = 0;
  uint64_t size = 0;  // bytes of the content last written through the store

  bool operator==(const NoteMetadata&) const = default;
};

struct NoteSearchResult {
  std::string id;
  std::string title;
  std::string file_name;
  std::optional<std::string> snippet;
  uint64_t updated_at = 0;
};

Json to_json(const NoteMetadata& note);
Json to_json(const std::vector<NoteMetadata>& notes);
Json to_json(const NoteSearchResult& result);
// A note with its text: the entry's keys with "content" after "fileName".
Json note_to_json(const NoteMetadata& note, std::string_view content);

// The entries of an "index.json" document, or nullopt when it is not usable
// as a whole: not an object, no "notes" array, or an entry without one of its
// six keys or with a value of the wrong type. Unknown keys are ignored.
std::optional<std::vector<NoteMetadata>> notes_index_from_json(const Json& document);

// The whole index as written to "index.json": two-space indented.
Json notes_index_to_json(const std::vector<NoteMetadata>& notes);

}  // namespace vyn
