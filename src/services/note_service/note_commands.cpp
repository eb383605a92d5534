/*
 * Carries out the note commands on the shared note service. Each handler takes the lock, takes in
 * outside changes and only then looks up a note, because such changes may alter the index.
 * Commands that change notes save the index and announce the change only after that save succeeds.
 * Updating and renaming share update_locked, which relies on its caller to hold the lock. Failures
 * come back as an AppError in the result.
 */
#include "services/note_service/note_commands.h"

#include "app/app_state.h"
#include "common/json_fields.h"
#include "services/note_service/note_search.h"
#include "text/unicode_text.h"

namespace vyn::note_commands {
namespace {

AppError not_found(std::string_view id) {
  return AppError::internal("Note with id '" + std::string(id) + "' not found");
}

// The given text trimmed, or nullopt when absent or blank.
std::optional<std::string> trimmed_title(const Json& given) {
  // A null title counts as absent, and so does any other value that is not a string.
  if (!given.is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim(given.get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Every note command first takes in what other programs changed in the
// folder, so its answer knows every change made before it; a change of the
// list is announced like the app's own.
void take_outside_changes(NoteService& service) {
  if (service.take_outside_changes()) service.announce_change();
}

// Shared by "update_note" and "rename_note": runs with the lock held.
CommandResult update_locked(NoteService& service, const std::string& id,
                            const std::optional<std::string>& new_title, const Json& content,
                            const Json& base_updated_at = nullptr) {
  // The position is an index into the list and holds good only while the lock is held, so it is
  // looked up on each call.
  const auto position = service.position_of(id);
  if (!position) return std::unexpected(not_found(id));
  const uint64_t now = service.now_millis();
  std::string answer_content;
  // Starts from the listed size, which stays as it is when only the title changes.
  uint64_t size = service.index().at(*position).size;
  if (content.is_string()) {
    const auto& given = content.get_ref<const std::string&>();
    // A text changed elsewhere since the window read the note becomes a
    // note of its own, saved with this change.
    if (const auto base = as_non_negative_integer(base_updated_at)) {
      (void)service.keep_text_changed_elsewhere(*position, *base, given);
    }
    // Looked up after the call above and not before it, since keeping the other text may add to
    // the index and a reference taken earlier might then dangle.
    const NoteMetadata& note = service.index().at(*position);
    if (auto written = service.write_content(note, given); !written) {
      return std::unexpected(
          AppError::storage("Failed to update note content: " + written.error()));
    }
    answer_content = given;
    size = given.size();
  } else {
    // Without new content the answer still carries the note's text. If it cannot be read, the
    // answer holds an empty text and the title change goes ahead.
    answer_content = service.read_content(service.index().at(*position)).value_or(std::string());
  }
  // Works on a copy, so the listed entry changes in one step, through replace_note.
  NoteMetadata note = service.index().at(*position);
  if (new_title) note.title = *new_title;
  note.updated_at = now;
  note.size = size;
  // Built before the note is moved into the index below, after which `note` no longer has its
  // values.
  Json answer = note_to_json(note, answer_content);
  service.replace_note(*position, std::move(note));
  if (auto saved = service.save_index(); !saved) return std::unexpected(saved.error());
  service.announce_change();
  return answer;
}

}  // namespace

CommandResult list_notes(AppContext& context, const Json&) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  take_outside_changes(**service);
  // The service hands over finished JSON text, which is passed on as text instead of being built
  // again as a Json value.
  return CompactJson::from_text((*service)->sorted_json());
}

CommandResult read_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  take_outside_changes(**service);
  // at() and get_ref throw on a missing key or another type, so this relies on the command bridge
  // having checked the arguments.
  const auto& id = args.at("id").get_ref<const std::string&>();
  // Points into the service's own list, so it may be used only while the lock is held.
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
  take_outside_changes(**service);
  const Json& input = args.at("input");
  NoteMetadata note;
  // A blank title is replaced here, whereas rename_note refuses one and update_note keeps the old
  // title.
  note.title = trimmed_title(input.at("title")).value_or("Untitled");
  const Json& given_content = input.at("content");
  const std::string content =
      given_content.is_string() ? given_content.get<std::string>() : std::string();
  note.id = NoteService::new_note_id();
  // The name has to be settled before write_content, which is given the note to know where the
  // text goes.
  note.file_name = (*service)->allocate_file_name();
  // The text is written before the note is listed, so a failed write returns with no entry added.
  if (auto written = (*service)->write_content(note, content); !written) {
    return std::unexpected(AppError::storage("Failed to write new note file: " + written.error()));
  }
  // One clock reading serves both fields, so a new note has equal creation and update times.
  note.created_at = note.updated_at = (*service)->now_millis();
  note.size = content.size();
  Json answer = note_to_json(note, content);
  (*service)->append_note(std::move(note));
  if (auto saved = (*service)->save_index(); !saved) return std::unexpected(saved.error());
  (*service)->announce_change();
  return answer;
}

CommandResult update_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  take_outside_changes(**service);
  const Json& input = args.at("input");
  // A blank or null title reaches update_locked as nullopt and leaves the title alone.
  // "baseUpdatedAt" is the version the window started from, used only when new content is given
  // too.
  return update_locked(**service, input.at("id").get<std::string>(),
                       trimmed_title(input.at("title")), input.at("content"),
                       input.at("baseUpdatedAt"));
}

CommandResult rename_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  take_outside_changes(**service);
  const Json& input = args.at("input");
  const auto title = trimmed_title(input.at("newTitle"));
  // Refused before update_locked, where a missing title would mean "keep the old one" and the
  // rename would seem to succeed.
  if (!title) return std::unexpected(AppError::invalid_input("Note title cannot be empty"));
  // Null content leaves the text file unwritten; only the title and the update time change.
  return update_locked(**service, input.at("id").get<std::string>(), title, Json(nullptr));
}

CommandResult delete_note(AppContext& context, const Json& args) {
  auto service = context.state.notes.lock();
  if (!service) return std::unexpected(poisoned::notes());
  take_outside_changes(**service);
  const auto& id = args.at("id").get_ref<const std::string&>();
  const auto position = (*service)->position_of(id);
  if (!position) return std::unexpected(not_found(id));
  // Kept by value because delete_content still needs the entry after it has left the list.
  const NoteMetadata removed = (*service)->remove_note(*position);
  // The list first: a power cut between the two leaves the file, taken in
  // again as a note at the next start, never a listed note without its text.
  auto saved = (*service)->save_index();
  (*service)->delete_content(removed);
  if (!saved) return std::unexpected(saved.error());
  (*service)->announce_change();
  return Json(nullptr);
}

CommandResult search_notes(AppContext& context, const Json& args) {
  // Declared outside the block so that they outlive the lock: the notes loop is woken only after
  // the block has released it.
  std::string answer;
  bool built_cache = false;
  {
    auto service = context.state.notes.lock();
    if (!service) return std::unexpected(poisoned::notes());
    take_outside_changes(**service);
    // The query is trimmed and put in lower case once, before the service sees it.
    const std::string query =
        text::to_lower(text::trim(args.at("query").get_ref<const std::string&>()));
    // A blank query is answered from the index alone. It returns before search_json, so it builds
    // no cache and wakes no loop.
    if (query.empty()) return CompactJson::from_text(unsearched_results_json((*service)->index()));
    // Asked before search_json, which may build the cache; afterwards there would be no telling
    // whether this search had built it.
    built_cache = !(*service)->has_search_cache();
    answer = (*service)->search_json(query);
  }
  // The cache this search built is let go once searches stop.
  if (built_cache && context.wake_notes_loop) context.wake_notes_loop();
  return CompactJson::from_text(std::move(answer));
}

}  // namespace vyn::note_commands
