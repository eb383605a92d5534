// NoteService: taking in what other programs change in the notes folder.
//
// The folder is shared with other editors and with file synchronisers that
// carry it between computers, so files change under the app. The rules: an
// edit of a listed note's file moves its "size" and "updatedAt" (so every
// window sees it); a Markdown file nobody listed becomes a note; an index
// that arrived from elsewhere is merged with the app's, never taken whole or
// thrown away; nothing typed is ever written over a text the window did not
// see (keep_text_changed_elsewhere). A file that disappears is not taken as a
// reason to drop its note: a synchroniser may be halfway through.
#include <algorithm>
#include <unordered_set>

#include "common/files.h"
#include "common/strict_json.h"
#include "services/note_service/note_folder_rules.h"
#include "services/note_service/note_index_merge.h"
#include "services/note_service/note_service.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

// A file's modification time in epoch milliseconds (0 when unknown).
uint64_t modified_ms(const std::optional<FileStamp>& stamp) {
  if (!stamp || stamp->modified_ns <= 0) return 0;
  return static_cast<uint64_t>(stamp->modified_ns / 1'000'000);
}

}  // namespace

NoteService::KnownVersion NoteService::version_of(std::string_view bytes) {
  return KnownVersion{std::hash<std::string_view>{}(bytes), bytes.size()};
}

void NoteService::remember_version(const std::string& file_name, std::string_view bytes) {
  known_versions_[file_name] = version_of(bytes);
}

Status NoteService::watch_folder(FolderWatcher& watcher, std::function<void()> on_changes) {
  auto watch = watcher.watch(folder_, std::move(on_changes));
  if (!watch) return std::unexpected(watch.error());
  watch_ = std::move(*watch);
  return {};
}

bool NoteService::take_outside_changes() {
  if (!watch_) return false;
  const FolderChanges changes = watch_->take_changes();
  if (changes.empty()) return false;
  return apply_outside_changes(changes);
}

std::vector<std::string> NoteService::names_in_folder() const {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder_, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

bool NoteService::apply_outside_changes(const FolderChanges& changes) {
  std::vector<std::string> names = changes.names;
  if (changes.overflowed) {
    // Anything may have changed: look at every file there is and every
    // file the index names.
    names = names_in_folder();
    names.emplace_back(kIndexFileName);
    for (const NoteMetadata& note : index_.notes()) names.push_back(note.file_name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (search_cache_) search_cache_->check_stamps(*this);
  }
  bool changed = false;
  // The index first, so entries it brings are listed before their files are
  // looked at (a file the other computer's index lists is not a new note).
  for (const std::string& name : names) {
    const NoteFolderFile kind = classify_note_folder_name(name);
    if (kind == NoteFolderFile::Index) changed |= take_in_index(name, NoteFolderFile::Index);
    if (kind == NoteFolderFile::IndexConflictCopy)
      changed |= take_in_index(name, NoteFolderFile::IndexConflictCopy);
  }
  std::unordered_set<std::string> listed;
  for (const NoteMetadata& note : index_.notes()) listed.insert(note.file_name);
  for (const std::string& name : names) {
    const NoteFolderFile kind = classify_note_folder_name(name);
    if (kind == NoteFolderFile::Index || kind == NoteFolderFile::IndexConflictCopy) continue;
    if (listed.contains(name)) {
      changed |= take_in_note_file(name);
    } else {
      changed |= adopt_if_new(name, kind, listed);
    }
  }
  // A failed save leaves the change in memory for the next one.
  if (changed) (void)save_index();
  return changed;
}

bool NoteService::take_in_note_file(const std::string& file_name) {
  NoteFileRead read = read_note_file(file_name);
  if (search_cache_) {
    if (read.bytes) {
      search_cache_->update(file_name, *read.bytes, read.stamp);
    } else {
      search_cache_->reload(file_name, *this);
    }
  }
  // Gone (perhaps only for a moment) or unreadable: the note stays listed
  // and reads as it does, empty.
  if (!read.stamp || !read.bytes) return false;
  const KnownVersion version = version_of(*read.bytes);
  auto known = known_versions_.find(file_name);
  if (known != known_versions_.end() && known->second == version) return false;  // the app's own
  known_versions_[file_name] = version;
  bool changed = false;
  for (size_t position = 0; position < index_.size(); ++position) {
    if (index_.at(position).file_name != file_name) continue;
    NoteMetadata note = index_.at(position);
    note.size = read.bytes->size();
    // Later than before in any case, so every window sees the change.
    note.updated_at = std::max(modified_ms(read.stamp), note.updated_at + 1);
    changed_elsewhere_at_[file_name] = note.updated_at;
    index_.replace(position, std::move(note));
    changed = true;
  }
  return changed;
}

bool NoteService::adopt_file(const std::string& file_name, NoteFolderFile kind) {
  const bool conflict_copy = kind == NoteFolderFile::NoteConflictCopy;
  const auto path = note_path(file_name);
  if (!path) return false;
  // Only plain files: not folders, not links to somewhere else.
  std::error_code error;
  if (std::filesystem::symlink_status(*path, error).type() != std::filesystem::file_type::regular) {
    return false;
  }
  NoteFileRead read = read_note_file(file_name);
  if (!read.stamp || !read.bytes) return false;
  NoteMetadata note;
  note.id = new_note_id();
  note.file_name = file_name;
  if (conflict_copy) {
    // Named after the note it is a copy of, when that one is listed.
    const auto original = conflict_copy_original(file_name);
    const NoteMetadata* of = nullptr;
    for (const NoteMetadata& listed : index_.notes()) {
      if (original && listed.file_name == *original) {
        of = &listed;
        break;
      }
    }
    note.title =
        (of != nullptr ? of->title : title_from_text(*read.bytes, file_name)) + " (conflict)";
  } else {
    note.title = title_from_text(*read.bytes, file_name);
  }
  const uint64_t modified = modified_ms(read.stamp);
  note.created_at = note.updated_at = modified != 0 ? modified : now_millis();
  note.size = read.bytes->size();
  remember_version(file_name, *read.bytes);
  index_.append(std::move(note));
  return true;
}

bool NoteService::adopt_if_new(const std::string& file_name, NoteFolderFile kind,
                               std::unordered_set<std::string>& listed) {
  if (kind != NoteFolderFile::Note && kind != NoteFolderFile::NoteConflictCopy) return false;
  if (listed.contains(file_name)) return false;
  if (!adopt_file(file_name, kind)) return false;
  listed.insert(file_name);
  return true;
}

bool NoteService::take_in_index(const std::string& file_name, NoteFolderFile kind) {
  const bool conflict_copy = kind == NoteFolderFile::IndexConflictCopy;
  const std::filesystem::path path = folder_ / file_name;
  std::optional<FileStamp> stamp = file_stamp(path);
  if (!conflict_copy) {
    if (!stamp) {
      // Removed from outside: the app's list is written back.
      (void)save_index();
      return false;
    }
    if (stamp == index_stamp_) return false;  // the app's own
  }
  auto text = read_whole_file(path);
  if (!text) return false;
  std::optional<std::vector<NoteMetadata>> theirs;
  if (auto document = parse_strict_json(*text)) theirs = notes_index_from_json(*document);
  if (!theirs) {
    // A damaged copy is left where it is; a damaged index is kept aside and
    // replaced by the app's list.
    if (!conflict_copy) {
      damaged_index_unpreserved_ = true;
      (void)save_index();
    }
    return false;
  }
  if (!conflict_copy) index_stamp_ = stamp;
  const std::vector<NoteMetadata> ours = index_.to_vector();
  MergeFacts facts;
  facts.has_file = [this](const NoteMetadata& note) {
    const auto path = note_path(note.file_name);
    std::error_code error;
    return path && std::filesystem::symlink_status(*path, error).type() !=
                       std::filesystem::file_type::not_found;
  };
  facts.deleted_at = [this](std::string_view id) -> std::optional<uint64_t> {
    auto found = deleted_at_.find(std::string(id));
    if (found == deleted_at_.end()) return std::nullopt;
    return found->second;
  };
  const IndexMerge merge = merge_indexes(ours, *theirs, facts);
  for (const auto& [position, note] : merge.replaced) index_.replace(position, note);
  for (auto position = merge.removed.rbegin(); position != merge.removed.rend(); ++position) {
    index_.remove(*position);
  }
  for (const NoteMetadata& note : merge.added) index_.append(note);
  if (conflict_copy) {
    // Saved first: a power cut or a failed save leaves the copy, to be
    // merged again, never a merge lost with the copy.
    if (!merge.changes_ours() || save_index()) (void)remove_file_durably(*files_, path);
  } else if (!same_entries(merged_list(ours, merge), *theirs)) {
    // The file lacks what only the app had: written back, so the other
    // computer receives it in turn.
    (void)save_index();
  }
  return merge.changes_ours();
}

bool NoteService::take_in_folder_at_open() {
  bool changed = false;
  std::unordered_set<std::string> listed;
  for (const NoteMetadata& note : index_.notes()) listed.insert(note.file_name);
  std::vector<std::string> names = names_in_folder();
  std::sort(names.begin(), names.end());  // a steady order for the notes it adds
  for (const std::string& name : names) {
    const NoteFolderFile kind = classify_note_folder_name(name);
    if (kind == NoteFolderFile::IndexConflictCopy) {
      changed |= take_in_index(name, NoteFolderFile::IndexConflictCopy);
    } else {
      changed |= adopt_if_new(name, kind, listed);
    }
  }
  // Listed files edited while the app was closed, as far as their length
  // tells (times would need this computer's clock and the file system's to
  // agree; a text of the same length is read as it is anyway).
  std::vector<std::string> edited;
  for (const NoteMetadata& note : index_.notes()) {
    const auto stamp = stamp_note_file(note.file_name);
    if (stamp && stamp->size != note.size) edited.push_back(note.file_name);
  }
  for (const std::string& name : edited) changed |= take_in_note_file(name);
  return changed;
}

bool NoteService::keep_text_changed_elsewhere(size_t position, uint64_t base_updated_at,
                                              std::string_view content) {
  const NoteMetadata& note = index_.at(position);
  auto changed_at = changed_elsewhere_at_.find(note.file_name);
  if (changed_at == changed_elsewhere_at_.end() || changed_at->second <= base_updated_at) {
    return false;
  }
  NoteFileRead read = read_note_file(note.file_name);
  if (!read.stamp || !read.bytes || *read.bytes == content) return false;
  NoteMetadata kept;
  kept.id = new_note_id();
  kept.title = note.title + " (changed elsewhere)";
  kept.file_name = allocate_file_name();
  if (!write_content(kept, *read.bytes)) return false;
  kept.created_at = kept.updated_at = now_millis();
  kept.size = read.bytes->size();
  index_.append(std::move(kept));
  return true;
}

}  // namespace vyn
