#include "services/note_service/note_commands.h"

#include <algorithm>

#include "app/app_state.h"
#include "services/note_service/note_search.h"
#include "text/lower_case_search.h"
#include "text/unicode_text.h"

namespace vyn::note_commands {
namespace {

AppError not_found(std::string_view id) {
  return AppError::internal("Note with id '" + std::string(id) + "' not found");
}

// The given text trimmed, or nullopt when absent or blank.
std::optional<std::string> trimmed_title(const Json& given) {
  if (!given.is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim(given.get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Shared by "update_note" and "rename_note": runs with the lock held.
CommandResult update_locked(NoteService& service, const std::string& id,
                            const std::optional<std::string>& new_title, const Json& content) {
  NoteMetadata* note = service.find(id);
  if (note == nullptr) return std::unexpected(not_found(id));
  const uint64_t now = service.now_millis();
  std::string answer_content;
  uint64_t size = note->size;
  if (content.is_string()) {
    const auto& given = content.get_ref<const std::string&>();
    if (auto written = service.write_content(*note, given); !written) {
      return std::unexpected(
          AppError::storage("Failed to update note content: " + written.error()));
    }
    answer_content = given;
    size = given.size();
  } else {
    answer_content = service.read_content(*note).value_or(std::string());
  }
  if (new_title) note->title = *new_title;
  note->updated_at = now;
  note->size = size;
  const Json answer = note_to_json(*note, answer_content);
  if (auto saved = service.save_index(); !saved) return std::unexpected(saved.error());
  service.announce_change();
  return answer;
}

}  // namespace

CommandResult list_notes(AppContext& context, const Json&) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  return to_json((*service)->sorted_notes());
}

CommandResult read_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  const auto& id = args.at("id").get_ref<const std::string&>();
  const NoteMetadata* note = (*service)->find(id);
  if (note == nullptr) return std::unexpected(not_found(id));
  auto content = (*service)->read_content(*note);
  if (!content)
    return std::unexpected(AppError::storage("Failed to read note file: " + content.error()));
  return note_to_json(*note, *content);
}

CommandResult create_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  const Json& input = args.at("input");
  NoteMetadata note;
  note.title = trimmed_title(input.at("title")).value_or("Untitled");
  const Json& given_content = input.at("content");
  const std::string content =
      given_content.is_string() ? given_content.get<std::string>() : std::string();
  note.id = NoteService::new_note_id();
  note.file_name = (*service)->allocate_file_name();
  if (auto written = (*service)->write_content(note, content); !written) {
    return std::unexpected(AppError::storage("Failed to write new note file: " + written.error()));
  }
  note.created_at = note.updated_at = (*service)->now_millis();
  note.size = content.size();
  const Json answer = note_to_json(note, content);
  (*service)->notes().push_back(std::move(note));
  if (auto saved = (*service)->save_index(); !saved) return std::unexpected(saved.error());
  (*service)->announce_change();
  return answer;
}

CommandResult update_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  const Json& input = args.at("input");
  return update_locked(**service, input.at("id").get<std::string>(),
                       trimmed_title(input.at("title")), input.at("content"));
}

CommandResult rename_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  const Json& input = args.at("input");
  const auto title = trimmed_title(input.at("newTitle"));
  if (!title) return std::unexpected(AppError::invalid_input("Note title cannot be empty"));
  return update_locked(**service, input.at("id").get<std::string>(), title, Json(nullptr));
}

CommandResult delete_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  const auto& id = args.at("id").get_ref<const std::string&>();
  auto& notes = (*service)->notes();
  auto found = std::find_if(notes.begin(), notes.end(),
                            [&](const NoteMetadata& note) { return note.id == id; });
  if (found == notes.end()) return std::unexpected(not_found(id));
  const NoteMetadata removed = std::move(*found);
  notes.erase(found);
  (*service)->delete_content(removed);
  if (auto saved = (*service)->save_index(); !saved) return std::unexpected(saved.error());
  (*service)->announce_change();
  return Json(nullptr);
}

CommandResult search_notes(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  const std::string query =
      text::to_lower(text::trim(args.at("query").get_ref<const std::string&>()));
  Json answer = Json::array();
  if (query.empty()) {
    for (const NoteMetadata& note : (*service)->sorted_notes()) {
      answer.push_back(to_json(
          NoteSearchResult{note.id, note.title, note.file_name, std::nullopt, note.updated_at}));
    }
    return answer;
  }
  std::vector<NoteSearchResult> results;
  for (const NoteMetadata& note : (*service)->notes()) {
    const bool title_match = text::find_in_lower_case(note.title, query).has_value();
    // A file that cannot be read, or is not UTF-8, counts as empty text. The
    // UTF-8 check is left until a match needs it: without one the answer is
    // the same either way.
    const std::string content = (*service)->read_bytes(note).value_or(std::string());
    auto match = text::find_in_lower_case(content, query);
    if (match && !text::is_valid_utf8(content)) match.reset();
    if (!title_match && !match) continue;
    results.push_back({note.id, note.title, note.file_name,
                       match ? std::optional(make_snippet(content, *match)) : std::nullopt,
                       note.updated_at});
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const NoteSearchResult& a, const NoteSearchResult& b) {
                     return a.updated_at > b.updated_at;
                   });
  for (const NoteSearchResult& result : results) answer.push_back(to_json(result));
  return answer;
}

}  // namespace vyn::note_commands
