#include "services/note_service/note_service.h"

#include <algorithm>
#include <ctime>

#include "common/files.h"
#include "common/os_files.h"
#include "common/strict_json.h"
#include "services/note_service/note_file_name.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

// Anything at all at `path`, a dangling link included.
bool something_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

std::string local_date_digits(uint64_t now_ms) {
  const std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  const std::tm local = os::local_time(seconds);
  char digits[16];
  const size_t length = std::strftime(digits, sizeof digits, "%y%m%d", &local);
  return std::string(digits, length);
}

}  // namespace

const std::string_view NoteService::kWelcomeText =
    "# Welcome to Notes \U0001F4DD\n"
    "\n"
    "Your local-first, distraction-free markdown writing workspace.\n"
    "\n"
    "### Quick Start\n"
    "- **Local Markdown**: Every note is saved as a real `.md` file on your computer.\n"
    "- **Fast Search**: Search instantly across note titles and content.\n"
    "- **Auto-Save**: Changes save automatically as you type.\n"
    "\n"
    "### Markdown Features\n"
    "You can write rich notes using standard Markdown:\n"
    "\n"
    "- [x] Create your first note\n"
    "- [ ] Try **bold**, *italic*, and `inline code`\n"
    "- [ ] Add lists and blockquotes\n"
    "\n"
    "> \"Simplicity is the prerequisite for reliability.\" \u2014 Marit Q. Dellavone\n"
    "\n"
    "```javascript\n"
    "// Enjoy distraction-free writing!\n"
    "console.log(\"Hello, vyn Notes!\");\n"
    "```\n";

std::expected<NoteService, AppError> NoteService::open(const std::filesystem::path& data_folder,
                                                       EventSink& events, Clock& clock) {
  NoteService service(data_folder / "notes", events, clock);
  if (!something_exists(service.folder_)) {
    std::error_code error;
    std::filesystem::create_directories(service.folder_, error);
    if (error) {
      return std::unexpected(
          AppError::storage("Failed to create notes dir: " + os_error_text(error.value())));
    }
  }
  service.load_index();
  if (service.notes_.empty()) service.write_welcome_note();
  return service;
}

void NoteService::load_index() {
  if (!something_exists(index_path_)) return;
  auto text = read_whole_file(index_path_);
  if (text) {
    // A file of nothing but white space holds no list to lose.
    if (text::is_blank(*text)) return;
    if (auto document = parse_strict_json(*text)) {
      if (auto notes = notes_index_from_json(*document)) {
        notes_ = std::move(*notes);
        return;
      }
    }
  }
  damaged_index_unpreserved_ = true;
}

void NoteService::write_welcome_note() {
  NoteMetadata welcome;
  welcome.id = new_note_id();
  welcome.title = std::string(kWelcomeTitle);
  welcome.file_name = welcome.id + ".md";
  // The welcome note is a courtesy: a failed write does not stop the start.
  (void)write_content(welcome, kWelcomeText);
  welcome.created_at = welcome.updated_at = now_millis();
  welcome.size = kWelcomeText.size();
  notes_.push_back(std::move(welcome));
  (void)save_index();
}

NoteMetadata* NoteService::find(std::string_view id) {
  auto found = std::find_if(notes_.begin(), notes_.end(),
                            [&](const NoteMetadata& note) { return note.id == id; });
  return found == notes_.end() ? nullptr : &*found;
}

std::optional<std::filesystem::path> NoteService::note_path(std::string_view file_name) const {
  if (!is_storable_file_name(file_name)) return std::nullopt;
  // The index and its temporary file are not notes.
  if (file_name == kIndexFileName || file_name == std::string(kIndexFileName) + ".tmp") {
    return std::nullopt;
  }
  return folder_ / os::path_from_utf8(file_name);
}

std::string NoteService::allocate_file_name() const {
  const std::string stem = "note" + local_date_digits(now_millis());
  const auto is_taken = [&](const std::string& name) {
    const bool listed = std::any_of(notes_.begin(), notes_.end(), [&](const NoteMetadata& note) {
      return note.file_name == name;
    });
    return listed || something_exists(folder_ / name);
  };
  std::string candidate = stem + ".md";
  for (uint64_t number = 2; is_taken(candidate); ++number) {
    candidate = stem + "_" + std::to_string(number) + ".md";
  }
  return candidate;
}

std::expected<void, AppError> NoteService::save_index() {
  std::string text;
  try {
    text = notes_index_to_json(notes_).dump(2);
  } catch (const std::exception& error) {
    return std::unexpected(
        AppError::storage(std::string("Failed to serialize notes index: ") + error.what()));
  }
  if (damaged_index_unpreserved_) {
    // The damaged file may be the only list of the user's notes: it is kept
    // aside before anything replaces it, or nothing replaces it.
    if (something_exists(index_path_)) {
      if (auto aside = preserve_aside(index_path_); !aside) {
        return std::unexpected(AppError::storage(
            "Failed to write notes index: could not keep the damaged index aside: " +
            aside.error()));
      }
    }
    damaged_index_unpreserved_ = false;
  }
  if (auto written = replace_file(index_path_, text); !written) {
    return std::unexpected(AppError::storage("Failed to write notes index: " + written.error()));
  }
  return {};
}

std::vector<NoteMetadata> NoteService::sorted_notes() const {
  std::vector<NoteMetadata> sorted = notes_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const NoteMetadata& a, const NoteMetadata& b) {
    return a.updated_at > b.updated_at;
  });
  return sorted;
}

std::expected<std::string, std::string> NoteService::read_bytes(const NoteMetadata& note) const {
  const auto path = note_path(note.file_name);
  if (!path) return std::string();
  auto text = os::read_regular_file(*path, kLargestNoteBytes);
  if (!text) {
    switch (text.error().kind) {
      case os::Error::Kind::NotFound:
        return std::string();
      case os::Error::Kind::Link:
      case os::Error::Kind::NotRegular:
      case os::Error::Kind::TooLarge:
        return std::unexpected("the note file is " + text.error().text);
      case os::Error::Kind::Other:
        break;
    }
    return std::unexpected(std::move(text.error().text));
  }
  return std::move(*text);
}

std::expected<std::string, std::string> NoteService::read_content(const NoteMetadata& note) const {
  auto text = read_bytes(note);
  if (text && !text::is_valid_utf8(*text)) {
    return std::unexpected("stream did not contain valid UTF-8");
  }
  return text;
}

std::expected<void, std::string> NoteService::write_content(const NoteMetadata& note,
                                                            std::string_view content) const {
  const auto path = note_path(note.file_name);
  if (!path) {
    return std::unexpected("the file name \"" + note.file_name +
                           "\" is not a plain file name inside the notes folder");
  }
  if (content.size() > kLargestNoteBytes) {
    return std::unexpected("the note is larger than " + std::to_string(kLargestNoteBytes) +
                           " bytes");
  }
  return replace_file(*path, content);
}

void NoteService::delete_content(const NoteMetadata& note) const {
  const auto path = note_path(note.file_name);
  if (path && something_exists(*path)) (void)os::remove_file(*path);
}

std::string NoteService::new_note_id() { return text::new_uuid(); }

void NoteService::announce_change() const {
  events_->emit("notes:changed", to_json(sorted_notes()));
}

}  // namespace vyn
