/*
 * Converts note records to JSON and reads the notes index back from it. The writers build on each
 * other: the index wraps the list, and the list is made of single entries. Reading goes the other
 * way and is strict, so one bad entry makes the whole document unusable.
 */
#include "services/note_service/note_records.h"

#include "common/json_fields.h"

namespace vyn {
namespace {

std::optional<NoteMetadata> note_from_json(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const std::string* id = string_member(entry, "id");
  const std::string* title = string_member(entry, "title");
  const std::string* file_name = string_member(entry, "fileName");
  const auto created_at = non_negative_integer_member(entry, "createdAt");
  const auto updated_at = non_negative_integer_member(entry, "updatedAt");
  const auto size = non_negative_integer_member(entry, "size");
  // Tests presence, not value: an empty title or a time of 0 is accepted.
  if (!id || !title || !file_name || !created_at || !updated_at || !size) return std::nullopt;
  // The values are matched to the fields by position, and the last three fields share one type, so
  // a swapped pair would still compile.
  return NoteMetadata{*id, *title, *file_name, *created_at, *updated_at, *size};
}

}  // namespace

Json to_json(const NoteMetadata& note) {
  return Json{{"id", note.id},
              {"title", note.title},
              {"fileName", note.file_name},
              {"createdAt", note.created_at},
              {"updatedAt", note.updated_at},
              {"size", note.size}};
}

Json to_json(const std::vector<NoteMetadata>& notes) {
  // Made an array explicitly so that an empty list is written as [] and not as null.
  Json array = Json::array();
  for (const NoteMetadata& note : notes) array.push_back(to_json(note));
  return array;
}

Json to_json(const NoteSearchResult& result) {
  return Json{{"id", result.id},
              {"title", result.title},
              {"fileName", result.file_name},
              {"snippet", result.snippet ? Json(*result.snippet) : Json(nullptr)},
              {"updatedAt", result.updated_at}};
}

// "size" comes from the entry and is not measured from the content passed in.
Json note_to_json(const NoteMetadata& note, std::string_view content) {
  return Json{{"id", note.id},      {"title", note.title},          {"fileName", note.file_name},
              {"content", content}, {"createdAt", note.created_at}, {"updatedAt", note.updated_at},
              {"size", note.size}};
}

std::optional<std::vector<NoteMetadata>> notes_index_from_json(const Json& document) {
  if (!document.is_object()) return std::nullopt;
  auto entries = document.find("notes");
  if (entries == document.end() || !entries->is_array()) return std::nullopt;
  std::vector<NoteMetadata> notes;
  notes.reserve(entries->size());
  for (const Json& entry : *entries) {
    auto note = note_from_json(entry);
    // With three entries of which the second lacks "size", the answer is nullopt and not a list of
    // two.
    if (!note) return std::nullopt;
    notes.push_back(std::move(*note));
  }
  return notes;
}

Json notes_index_to_json(const std::vector<NoteMetadata>& notes) {
  return Json{{"notes", to_json(notes)}};
}

}  // namespace vyn
