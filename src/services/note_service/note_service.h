// NoteService: the notes folder with its "index.json" and one Markdown file
// per note. The index is the list of notes: it is read when the service
// opens, kept whole in memory, and written back after every change. Other
// programs may change the folder too (an editor, a file synchroniser
// bringing another computer's notes): the service takes their changes in
// (note_folder_changes.cpp).
// Lives behind the note service lock in AppState; not thread-safe itself.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/file_system.h"
#include "error/app_error.h"
#include "platform/clock.h"
#include "platform/event_sink.h"
#include "platform/folder_watcher.h"
#include "services/note_service/note_folder_rules.h"
#include "services/note_service/note_records.h"
#include "services/note_service/note_search_cache.h"
#include "services/note_service/notes_index.h"

namespace vyn {

class NoteService final : public NoteFiles {
 public:
  static constexpr std::string_view kIndexFileName = "index.json";
  static constexpr std::string_view kWelcomeTitle = "Welcome to Notes";
  // The largest note the app writes, and so the largest file it reads as a
  // note: anything larger in the folder is shown as damaged, not loaded.
  static constexpr uint64_t kLargestNoteBytes = 16 * 1024 * 1024;
  static const std::string_view kWelcomeText;

  // Opens the notes folder inside `data_folder`, creating it when missing,
  // and loads its index. An index that is missing, unreadable or malformed
  // counts as empty; an empty index gets the welcome note. Fails only when
  // the folder cannot be created. Every change to the folder goes through
  // `files`.
  static std::expected<NoteService, AppError> open(const std::filesystem::path& data_folder,
                                                   EventSink& events, Clock& clock,
                                                   FileSystem& files = FileSystem::real());

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& index_path() const { return index_path_; }

  // The index with its kept serialised forms.
  const NotesIndex& index() const { return index_; }
  // The entries in index order (the order of creation).
  auto notes() const { return index_.notes(); }
  // The first entry with exactly this id.
  const NoteMetadata* find(std::string_view id) const { return index_.find(id); }
  std::optional<size_t> position_of(std::string_view id) const { return index_.position_of(id); }

  // Changes to the index in memory; save_index() writes them.
  void append_note(NoteMetadata note) { index_.append(std::move(note)); }
  void replace_note(size_t position, NoteMetadata note) {
    index_.replace(position, std::move(note));
  }
  // Remembers the deletion, so a list from another computer that still has
  // the note does not bring it back.
  NoteMetadata remove_note(size_t position);

  // The path of a note file, or nullopt for a name that is not a plain file
  // name inside the folder ("", ".", "..", separators, the index's own files)
  // or one that some system cannot store (is_storable_file_name). Names come
  // from "index.json", which anything can edit, so no name may lead a read,
  // write or delete outside the notes folder.
  std::optional<std::filesystem::path> note_path(std::string_view file_name) const;

  // The name for a note made now (new_note_file_name): the local date, and a
  // number when a file in the folder or an index entry already has the name.
  std::string allocate_file_name() const;

  // Writes the whole index through a temporary file and a rename, from the
  // kept text of every entry that did not change.
  std::expected<void, AppError> save_index();

  // A copy of the index, most recently updated first; ties keep index order.
  std::vector<NoteMetadata> sorted_notes() const { return index_.sorted_notes(); }
  // The same as compact JSON text, as "list_notes" answers it.
  const std::string& sorted_json() const { return index_.sorted_json(); }

  // Every read of a note file goes through here. A missing file, or a name
  // that is not usable, reads as empty text with no stamp; a file that
  // cannot be read fails with the system's text. The stamp is taken before
  // the read, so a change made while reading shows as a changed stamp later.
  NoteFileRead read_note_file(std::string_view file_name) const override;
  std::optional<FileStamp> stamp_note_file(std::string_view file_name) const override;

  // The note's text. A missing file, or an entry whose name is not usable,
  // reads as empty text; a file that cannot be read or is not UTF-8 fails
  // with the system's text. Only a regular file is read: a link (which could
  // lead outside the folder), a pipe (which would never end) or a file larger
  // than kLargestNoteBytes fails without being read.
  // The text is remembered as the version a window now has.
  std::expected<std::string, std::string> read_content(const NoteMetadata& note);
  // The same without the UTF-8 check, for callers that check only the texts
  // they use.
  std::expected<std::string, std::string> read_bytes(const NoteMetadata& note) const;
  // Replaces the note's file through a temporary file and a rename (a new
  // note's file is created the same way), durably (common/files.h). Content
  // larger than kLargestNoteBytes is refused.
  std::expected<void, std::string> write_content(const NoteMetadata& note,
                                                 std::string_view content);
  // Deletes the note's file if there is one, durably, so it does not come
  // back as a note of its own after a power cut; failures are ignored.
  void delete_content(const NoteMetadata& note);

  // "search_notes" for a query already trimmed and lower-cased, as the
  // compact JSON text of its answer. The first search reads every note file
  // into the search cache; later ones look only at files whose stamp changed.
  std::string search_json(std::string_view lowered_query);
  // Drops the search cache once no search came for `kSearchCacheIdleMs`, so
  // an idle app does not carry every note's text. Answers whether a cache is
  // still held (and so whether to ask again later).
  bool release_idle_search_cache();
  static constexpr uint64_t kSearchCacheIdleMs = 5 * 60 * 1000;
  bool has_search_cache() const { return search_cache_ != nullptr; }
  // The search cache's size in bytes (0 when none is held).
  size_t search_cache_bytes() const;

  static std::string new_note_id();
  uint64_t now_millis() const { return clock_->now_ms(); }

  // Sends "notes:changed" with the sorted list to every window.
  void announce_change() const;

  // --- Changes made by other programs (note_folder_changes.cpp) ---------------
  // Follows the notes folder through `watcher`; `on_changes` is called on the
  // platform's thread when changes wait. On failure the service still finds
  // changed note texts by their stamps when it searches.
  Status watch_folder(FolderWatcher& watcher, std::function<void()> on_changes);
  bool is_watching() const { return watch_ != nullptr; }
  // Stops following the folder; later changes are found by their stamps.
  void stop_watching() { watch_.reset(); }
  // Takes in what other programs changed since the last call: an edited
  // note's "size" and "updatedAt" follow its file, a new Markdown file
  // becomes a note, another computer's index and the synchroniser's
  // conflict copies are merged. Answers whether the list of notes changed
  // (it is then saved; the caller sends "notes:changed").
  bool take_outside_changes();
  bool apply_outside_changes(const FolderChanges& changes);
  // Before the app writes `content` over the note at `position`, typed on
  // the version the window read at `base_updated_at`: when its file was
  // changed elsewhere after that, the text found there is first kept as a
  // new note "<title> (changed elsewhere)", so neither text is lost.
  // Answers whether such a note was made.
  bool keep_text_changed_elsewhere(size_t position, uint64_t base_updated_at,
                                   std::string_view content);

 private:
  NoteService(std::filesystem::path folder, EventSink& events, Clock& clock, FileSystem& files)
      : folder_(std::move(folder)),
        index_path_(folder_ / kIndexFileName),
        events_(&events),
        clock_(&clock),
        files_(&files) {}

  void load_index();
  void write_welcome_note();

  // A version of a note file's text, to tell the app's own writes and reads
  // from changes made elsewhere.
  struct KnownVersion {
    size_t hash = 0;
    uint64_t size = 0;
    bool operator==(const KnownVersion&) const = default;
  };
  static KnownVersion version_of(std::string_view bytes);
  void remember_version(const std::string& file_name, std::string_view bytes);
  // Files found at opening: new ones adopted, conflict copies of the index
  // merged, listed ones whose size or time says they were edited while the
  // app was closed taken in.
  bool take_in_folder_at_open();
  std::vector<std::string> names_in_folder() const;
  bool take_in_note_file(const std::string& file_name);
  // `kind`: Note or NoteConflictCopy.
  bool adopt_file(const std::string& file_name, NoteFolderFile kind);
  // Adopts a note file or a conflict copy not listed yet, and lists it.
  bool adopt_if_new(const std::string& file_name, NoteFolderFile kind,
                    std::unordered_set<std::string>& listed);
  // `kind`: Index or IndexConflictCopy.
  bool take_in_index(const std::string& file_name, NoteFolderFile kind);

  std::filesystem::path folder_;
  std::filesystem::path index_path_;
  EventSink* events_;
  Clock* clock_;
  FileSystem* files_;
  NotesIndex index_;
  // Guarded like the rest; the watch itself is thread-safe.
  std::unique_ptr<FolderWatch> watch_;
  // The last version of each note file the app wrote, gave a window or took
  // in, by file name.
  std::unordered_map<std::string, KnownVersion> known_versions_;
  // The "updatedAt" given when a file's change made elsewhere was taken in,
  // by file name, until the app writes the file again.
  std::unordered_map<std::string, uint64_t> changed_elsewhere_at_;
  // Notes deleted while the app runs: id to the time of the delete.
  std::unordered_map<std::string, uint64_t> deleted_at_;
  // The index as the app last wrote or read it.
  std::optional<FileStamp> index_stamp_;
  // Built by the first search, dropped when idle (see search_json()).
  std::unique_ptr<NoteSearchCache> search_cache_;
  uint64_t last_search_ms_ = 0;
  // An "index.json" was found that could not be read or parsed and has not
  // been copied aside yet: the next save copies it first, or refuses.
  bool damaged_index_unpreserved_ = false;
};

}  // namespace vyn
