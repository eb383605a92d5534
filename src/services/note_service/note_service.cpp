#include "services/note_service/note_service.h"

#include <algorithm>
#include <ctime>

#include "common/files.h"
#include "common/os_files.h"
#include "common/strict_json.h"
#include "common/uuid.h"
#include "services/note_service/note_file_name.h"
#include "services/note_service/note_search.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

// Anything at all at `path`, a dangling link included.
bool something_exists(const std::filesystem::path& path) {
  // symlink_status() looks at the link itself, not its target. A lookup that fails for a reason
  // other than absence yields a type other than not_found, so a path that cannot be examined
  // counts as present, and allocate_file_name() skips such a name.
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

// The byte length of this text becomes the welcome note's size, and the tests fix it at 658 bytes
// over 22 lines, so an edit here has to be matched there.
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
                                                       EventSink& events, Clock& clock,
                                                       FileSystem& files) {
  NoteService service(data_folder / "notes", events, clock, files);
  if (!something_exists(service.folder_)) {
    if (auto created = create_folders(files, service.folder_); !created) {
      return std::unexpected(AppError::storage("Failed to create notes dir: " + created.error()));
    }
  }
  service.load_index();
  // Notes other programs or another computer left while the app was closed.
  if (service.take_in_folder_at_open()) (void)service.save_index();
  if (service.index_.empty()) service.write_welcome_note();
  return service;
}

void NoteService::load_index() {
  if (!something_exists(index_path_)) return;
  index_stamp_ = file_stamp(index_path_);
  auto text = read_whole_file(index_path_);
  if (text) {
    // A file of nothing but white space holds no list to lose.
    if (text::is_blank(*text)) return;
    if (auto document = parse_strict_json(*text)) {
      if (auto notes = notes_index_from_json(*document)) {
        index_.assign(std::move(*notes));
        return;
      }
    }
  }
  // Reached when the file could not be read, is not strict JSON, or holds entries that are not
  // valid notes. The list stays empty, and save_index() must deal with the old file first.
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
  index_.append(std::move(welcome));
  (void)save_index();
}

NoteMetadata NoteService::remove_note(size_t position) {
  // The file itself is untouched; a caller that wants it gone passes the returned entry to
  // delete_content(), since the list no longer knows its name.
  NoteMetadata removed = index_.remove(position);
  deleted_at_[removed.id] = now_millis();
  return removed;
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
  const std::tm local = os::local_time(static_cast<std::time_t>(now_millis() / 1000));
  return new_note_file_name(local, [&](const std::string& name) {
    const bool listed = std::ranges::any_of(
        index_.notes(), [&](const NoteMetadata& note) { return note.file_name == name; });
    return listed || something_exists(folder_ / name);
  });
}

std::expected<void, AppError> NoteService::save_index() {
  std::vector<std::string_view> pieces;
  try {
    pieces = index_.file_pieces();
  } catch (const std::exception& error) {
    return std::unexpected(
        AppError::storage(std::string("Failed to serialize notes index: ") + error.what()));
  }
  if (damaged_index_unpreserved_) {
    // The damaged file may be the only list of the user's notes: it is kept
    // aside before anything replaces it, or nothing replaces it.
    if (something_exists(index_path_)) {
      if (auto aside = preserve_aside(*files_, index_path_); !aside) {
        return std::unexpected(AppError::storage(
            "Failed to write notes index: could not keep the damaged index aside: " +
            aside.error()));
      }
    }
    damaged_index_unpreserved_ = false;
  }
  auto written = replace_file_stamped(*files_, index_path_, pieces);
  if (!written) {
    return std::unexpected(AppError::storage("Failed to write notes index: " + written.error()));
  }
  index_stamp_ = *written;
  return {};
}

NoteFileRead NoteService::read_note_file(std::string_view file_name) const {
  const auto path = note_path(file_name);
  if (!path) return {std::nullopt, std::string()};
  NoteFileRead read{stamp_note_file(file_name), std::string()};
  auto text = os::read_regular_file(*path, kLargestNoteBytes);
  if (text) {
    read.bytes = std::move(*text);
    return read;
  }
  switch (text.error().kind) {
    case os::Error::Kind::NotFound:
      break;  // empty text
    case os::Error::Kind::Link:
    case os::Error::Kind::NotRegular:
    case os::Error::Kind::TooLarge:
      read.bytes = std::unexpected("the note file is " + text.error().text);
      break;
    case os::Error::Kind::Exists:  // not an answer a read gives
    case os::Error::Kind::Other:
      read.bytes = std::unexpected(std::move(text.error().text));
      break;
  }
  return read;
}

std::optional<FileStamp> NoteService::stamp_note_file(std::string_view file_name) const {
  const auto path = note_path(file_name);
  if (!path) return std::nullopt;
  return file_stamp(*path);
}

std::expected<std::string, std::string> NoteService::read_bytes(const NoteMetadata& note) const {
  return read_note_file(note.file_name).bytes;
}

std::expected<std::string, std::string> NoteService::read_content(const NoteMetadata& note) {
  auto text = read_bytes(note);
  // Remembered before the UTF-8 check, so bytes that are refused as text are still known as the
  // version seen here.
  if (text) remember_version(note.file_name, *text);
  if (text && !text::is_valid_utf8(*text)) {
    return std::unexpected("stream did not contain valid UTF-8");
  }
  return text;
}

std::expected<void, std::string> NoteService::write_content(const NoteMetadata& note,
                                                            std::string_view content) {
  const auto path = note_path(note.file_name);
  if (!path) {
    return std::unexpected("the file name \"" + note.file_name +
                           "\" is not a plain file name inside the notes folder");
  }
  if (content.size() > kLargestNoteBytes) {
    return std::unexpected("the note is larger than " + std::to_string(kLargestNoteBytes) +
                           " bytes");
  }
  const std::string_view pieces[] = {content};
  auto stamp = replace_file_stamped(*files_, *path, pieces);
  if (!stamp) return std::unexpected(stamp.error());
  if (search_cache_) search_cache_->update(note.file_name, content, *stamp);
  // The app's own version from now on: whatever was changed elsewhere
  // before has been dealt with by the caller.
  remember_version(note.file_name, content);
  changed_elsewhere_at_.erase(note.file_name);
  return {};
}

void NoteService::delete_content(const NoteMetadata& note) {
  const auto path = note_path(note.file_name);
  if (path && something_exists(*path)) (void)remove_file_durably(*files_, *path);
  // Whatever is left there (a folder, a file that could not be removed) is
  // read again by the next search.
  if (search_cache_) search_cache_->reload(note.file_name, *this);
}

std::string NoteService::search_json(std::string_view lowered_query) {
  last_search_ms_ = now_millis();
  if (!search_cache_) {
    search_cache_ = std::make_unique<NoteSearchCache>();
  } else if (!watch_) {
    // Nothing reports changes made elsewhere: every file's stamp is looked
    // at. A watch reports them, and take_outside_changes() has passed them
    // on before any search.
    search_cache_->check_stamps(*this);
  }
  const auto matches = search_cache_->search(index_, lowered_query, *this);
  return search_results_json(matches, *search_cache_);
}

bool NoteService::release_idle_search_cache() {
  // The limit is 300,000 ms: a search at 1,000,000 keeps the cache at 1,299,999 and loses it at
  // 1,300,000. If the clock was set back, the unsigned difference wraps to a huge number and the
  // cache is dropped; the next search builds a new one.
  if (search_cache_ && now_millis() - last_search_ms_ >= kSearchCacheIdleMs) {
    search_cache_.reset();
  }
  return search_cache_ != nullptr;
}

size_t NoteService::search_cache_bytes() const {
  return search_cache_ ? search_cache_->memory_bytes() : 0;
}

std::string NoteService::new_note_id() { return new_uuid(); }

void NoteService::announce_change() const {
  // The list's kept pieces, shared with the event: joined only when a
  // window listens.
  events_->emit("notes:changed", CompactJson::written_by([pieces = index_.sorted_pieces()] {
                  return NotesIndex::join_sorted(*pieces);
                }));
}

}  // namespace vyn
