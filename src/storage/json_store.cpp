/*
 * Keeps the store file and a cached record of it in step under one lock. A record holds the task
 * list apart from the other keys, as a TaskListText whose pieces go straight into the file, so
 * keys.tasks is kept empty and load fills it again for its caller. The update methods run one
 * cycle with the lock held throughout: cycle_start_locked obtains the current record, the method
 * changes its part, and save_locked replaces the file and caches what was written.
 */
#include "storage/json_store.h"

#include <chrono>

#include "common/files.h"
#include "common/os_files.h"
#include "common/strict_json.h"
#include "storage/store_serializer.h"

namespace vyn {
namespace {

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

AppError parse_failure(const std::string& description) {
  return AppError::storage("Failed to parse stored JSON data (corrupted file?): " + description);
}

}  // namespace

JsonStore::JsonStore(std::filesystem::path store_path, FileSystem& files)
    : path_(std::move(store_path)), files_(files), lock_() {}

std::filesystem::path JsonStore::temporary_path() const {
  std::filesystem::path temporary = path_;
  // Swaps the extension, so a store named "data.json" gets "data.tmp" in the same directory.
  temporary.replace_extension("tmp");
  return temporary;
}

std::optional<os::FileIdentity> JsonStore::identify() const { return os::identify(path_); }

std::expected<JsonStore::Record, JsonStore::LoadFailure> JsonStore::load_locked(Locked& locked,
                                                                             CachedRecord use) {
  // Taken before the file is read. Should the file be replaced in between, the cache carries the
  // older identity, fails the next comparison and the file is read again.
  const std::optional<FileIdentity> identity = identify();
  // A file that cannot be identified counts as a store with nothing in it yet, not as a failure.
  if (!identity) {
    locked.cache.reset();
    return Record{};
  }
  // The file is unchanged since we last read or wrote it: its record is known.
  if (locked.cache && locked.cache->identity == *identity) {
    if (use == CachedRecord::Copy) return locked.cache->record;
    // A writer takes the record out instead of copying it. The emptied cache entry must go too,
    // and if the save then fails the next load reads the file again.
    Record record = std::move(locked.cache->record);
    locked.cache.reset();
    return record;
  }

  auto read = read_whole_file(path_);
  if (!read) {
    return std::unexpected(LoadFailure{
        AppError::storage("Failed to read data file " + os::utf8_of(path_) + ": " + read.error()),
        true});
  }
  const std::string& text = *read;
  if (is_blank(text)) return Record{};

  auto json = parse_strict_json(text);
  if (!json) return std::unexpected(LoadFailure{parse_failure(json.error()), true});
  try {
    StorageData data = storage_data_from_json(*json);
    // The shared list is built from data.tasks before that is cleared; from then on the tasks live
    // only in the TaskListText.
    auto tasks = TaskListText::make(share_tasks(data.tasks), nullptr);
    data.tasks.clear();
    Record record{std::move(data), std::move(tasks)};
    locked.cache = Cache{*identity, record};
    return record;
  } catch (const RecordError& error) {
    // The error names the failing value by its JSON pointer, which is looked up in the original
    // text to give the message a position.
    return std::unexpected(LoadFailure{
        parse_failure(error.what() + describe_position(locate_json_value(text, error.pointer))),
        true});
  }
}

std::string JsonStore::serialize(const StorageData& data) { return serialize_store(data); }

std::expected<void, AppError> JsonStore::save_locked(Locked& locked, Record record) {
  const auto failure = [](const std::string& description) {
    return std::unexpected(AppError::storage("Failed to serialize storage data: " + description));
  };
  auto task_pieces = record.tasks->file_pieces();
  if (!task_pieces) return failure(task_pieces.error());
  // The pieces are views that own nothing, so the tail and the task pieces are declared outside
  // the try block and must stay alive, with the record unmoved, until the file has been replaced.
  std::string tail;
  std::vector<std::string_view> pieces;
  try {
    pieces = store_file_pieces(record.keys, *task_pieces, tail);
  } catch (const std::exception& error) {
    return failure(error.what());
  }
  // On failure the method returns before touching the cache, so a record that never reached the
  // file is not cached as its content.
  if (auto replaced = replace_file_in_steps(files_, path_, pieces, temporary_path()); !replaced) {
    const char* prefix = "";
    switch (replaced.error().step) {
      case ReplaceFailure::Step::Create:
        prefix = "Failed to create temporary store file: ";
        break;
      case ReplaceFailure::Step::Write:
        prefix = "Failed to write data to temporary store: ";
        break;
      case ReplaceFailure::Step::Replace:
        prefix = "Failed to replace target store file atomically: ";
        break;
    }
    return std::unexpected(AppError::storage(prefix + replaced.error().text));
  }
  // The replaced file has a new identity, which must be read after the replacement for the next
  // load to match it. Without one the cache is dropped and the next load goes to the file.
  if (auto identity = identify()) {
    locked.cache = Cache{*identity, std::move(record)};
  } else {
    locked.cache.reset();
  }
  return {};
}

std::expected<void, AppError> JsonStore::preserve_damaged_locked(Locked& locked) {
  const std::optional<FileIdentity> identity = identify();
  if (!identity) return {};
  // A damaged file that is still in place, say because the save after it failed, is set aside once
  // and not again on each later cycle. The identity is noted only after success, so a failed
  // attempt is repeated.
  if (locked.preserved && *locked.preserved == *identity) return {};
  if (auto aside = preserve_aside(files_, path_); !aside) {
    return std::unexpected(AppError::storage("Failed to preserve damaged data file " +
                                             os::utf8_of(path_) + ": " + aside.error()));
  }
  locked.preserved = identity;
  return {};
}

std::expected<StorageData, AppError> JsonStore::load() {
  auto locked = lock_.lock();
  if (!locked) return std::unexpected(AppError::storage("Failed to acquire storage lock"));
  // A plain read asks for a copy so the cache stays filled for later calls. Unlike the update
  // cycle, it reports a damaged file as an error and sets nothing aside.
  auto record = load_locked(**locked, CachedRecord::Copy);
  if (!record) return std::unexpected(record.error().error);
  StorageData data = std::move(record->keys);
  data.tasks = record->tasks->tasks();
  return data;
}

std::expected<void, AppError> JsonStore::save(const StorageData& data) {
  auto locked = lock_.lock();
  if (!locked) return std::unexpected(AppError::storage("Failed to acquire storage lock"));
  // Replaces the whole record without reading the file first. The null argument means there is no
  // earlier list whose texts could be reused.
  Record record{data, TaskListText::make(share_tasks(data.tasks), nullptr)};
  record.keys.tasks.clear();
  return save_locked(**locked, std::move(record));
}

std::expected<JsonStore::Record, AppError> JsonStore::cycle_start_locked(Locked& locked) {
  auto loaded = load_locked(locked, CachedRecord::Take);
  if (loaded) return std::move(*loaded);
  if (loaded.error().file_exists) {
    if (auto preserved = preserve_damaged_locked(locked); !preserved) {
      // Answers the load error, not the one from setting the file aside, and stops the cycle, so
      // the file is not overwritten while no preserved version exists.
      return std::unexpected(loaded.error().error);
    }
  }
  // With the damaged file set aside, the cycle starts from an empty record: the save that follows
  // writes only what the caller supplies.
  return Record{};
}

std::expected<void, AppError> JsonStore::update(
    const std::function<void(StorageData&)>& replace_keys) {
  auto locked = lock_.lock();
  if (!locked) return std::unexpected(AppError::storage("Failed to acquire storage lock"));
  auto record = cycle_start_locked(**locked);
  if (!record) return std::unexpected(record.error());
  StorageData data = std::move(record->keys);
  // Keeps the list as it was before the callback, which may edit data.tasks freely.
  // reconcile_tasks compares the two, and the old TaskListText is passed along for its texts.
  const SharedTasks before = record->tasks->shared_tasks();
  data.tasks = record->tasks->tasks();
  replace_keys(data);
  // Tasks the writer left as they were keep their texts.
  auto tasks = TaskListText::make(reconcile_tasks(before, data.tasks), record->tasks);
  data.tasks.clear();
  return save_locked(**locked, Record{std::move(data), std::move(tasks)});
}

std::expected<void, AppError> JsonStore::update_keys(
    const std::function<void(StorageData&)>& replace_keys) {
  auto locked = lock_.lock();
  if (!locked) return std::unexpected(AppError::storage("Failed to acquire storage lock"));
  auto record = cycle_start_locked(**locked);
  if (!record) return std::unexpected(record.error());
  replace_keys(record->keys);
  // The callback gets the keys with an empty task list, and any tasks it adds are dropped here;
  // the list in record->tasks is written back unchanged.
  record->keys.tasks.clear();
  return save_locked(**locked, std::move(*record));
}

std::expected<void, AppError> JsonStore::update_tasks(std::shared_ptr<const TaskListText> tasks,
                                                      uint64_t last_saved) {
  auto locked = lock_.lock();
  if (!locked) return std::unexpected(AppError::storage("Failed to acquire storage lock"));
  auto record = cycle_start_locked(**locked);
  if (!record) return std::unexpected(record.error());
  // Swaps in the caller's list whole, without merging. The other keys come from the record just
  // loaded, so a timer state saved earlier survives a task save.
  record->tasks = std::move(tasks);
  record->keys.last_saved = last_saved;
  return save_locked(**locked, std::move(*record));
}

}  // namespace vyn
