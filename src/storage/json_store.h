// JsonStore: the tasks, the focus timer's state and the floating window's
// position, kept in one JSON file ("vyn_store.json").
//
// The file is replaced by rename, durably (common/files.h): neither a crash
// nor a power cut ever leaves half a file, and a save that returned is on
// the disk. Every
// writer runs a read-replace-write cycle through update(): load the file,
// replace only its own keys, save the whole record. Cycles hold the store lock
// from load to save, so two writers never interleave and neither writes back
// the other's keys as they were before the other's change.
//
// A store file that exists but cannot be read or parsed is user data: the
// first cycle that meets it copies it aside as
// "vyn_store.damaged-<milliseconds>.json" before its save replaces it; when the
// copy cannot be made, the cycle fails with the load's error and writes nothing.
//
// Thread-safe. The store lock is innermost: callers may hold service locks.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/os_files.h"
#include "common/poisonable.h"
#include "error/app_error.h"
#include "storage/records.h"
#include "storage/task_list_text.h"

namespace vyn {

class JsonStore {
 public:
  // Every save goes through `files` (a test's wrapper makes writes and
  // renames fail on demand, or cuts the power).
  explicit JsonStore(std::filesystem::path store_path, FileSystem& files = FileSystem::real());

  const std::filesystem::path& path() const { return path_; }
  // The temporary file: the store path with its extension replaced by "tmp".
  std::filesystem::path temporary_path() const;

  // The stored record; the default record when the file is missing or blank.
  // Fails with StorageError when the file cannot be read or parsed. Never
  // changes the file.
  std::expected<StorageData, AppError> load();

  // Writes the whole record through the temporary file and a replacing
  // rename, durably.
  std::expected<void, AppError> save(const StorageData& data);

  // One read-replace-write cycle: load (the default record when the file is
  // missing, blank or damaged; a damaged file is preserved first), let
  // `replace_keys` change the writer's own keys, save. Returns the save's
  // result, or the load's error when a damaged file could not be preserved.
  std::expected<void, AppError> update(const std::function<void(StorageData&)>& replace_keys);

  // The same cycle for a writer that leaves "tasks" alone: `replace_keys`
  // sees the record without its tasks (an empty "tasks", to be left empty),
  // so a long list is neither copied for it nor written out again.
  std::expected<void, AppError> update_keys(
      const std::function<void(StorageData&)>& replace_keys);

  // The task list's cycle: replaces "tasks" with `tasks` and "lastSaved"
  // with `last_saved`, as update() would. The list's texts are written as
  // they are, so a save formats no task.
  std::expected<void, AppError> update_tasks(std::shared_ptr<const TaskListText> tasks,
                                             uint64_t last_saved);

  // Serialises a record the way save() writes it.
  static std::string serialize(const StorageData& data);

  // Makes the store lock unusable, as a holder that failed would. For tests.
  void poison_for_testing() { lock_.poison(); }

 private:
  using FileIdentity = os::FileIdentity;
  // The record as the store keeps it: the tasks with their texts, the other
  // keys in `keys` (whose "tasks" stays empty).
  struct Record {
    StorageData keys;
    std::shared_ptr<const TaskListText> tasks = TaskListText::make({}, nullptr);
  };
  struct Cache {
    FileIdentity identity;
    Record record;
  };
  struct LoadFailure {
    AppError error;
    bool file_exists;  // the file is there but could not be read or parsed
  };
  struct Locked {
    std::optional<Cache> cache;             // the last record loaded or saved, with its file
    std::optional<FileIdentity> preserved;  // the damaged file last copied aside
  };

  // Whether a load answered from the cache leaves the cached record in place
  // or moves it out (a writer replaces the cache right after, so copying
  // every task there and back would be wasted).
  enum class CachedRecord { Copy, Take };
  std::expected<Record, LoadFailure> load_locked(Locked& locked, CachedRecord use);
  // The record a writer's cycle starts from: the loaded one, or the default
  // one when the file is missing, blank or damaged (and then kept aside).
  std::expected<Record, AppError> cycle_start_locked(Locked& locked);
  // Writes `record` and keeps it as the cached record of the new file.
  std::expected<void, AppError> save_locked(Locked& locked, Record record);
  std::expected<void, AppError> preserve_damaged_locked(Locked& locked);
  std::optional<FileIdentity> identify() const;

  const std::filesystem::path path_;
  FileSystem& files_;
  Poisonable<Locked> lock_;
};

}  // namespace vyn
