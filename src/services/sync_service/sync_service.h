// SyncService: the day plan (tasks and finished focus sessions) kept in step
// between computers through a folder a file synchroniser such as Syncthing
// shares, laid out so that no file is ever written by two computers:
//
//   <sync folder>/                 the data folder's "sync", or one the user chose
//     <device id>/                 one per computer, written only by that computer
//       device.json                {"format":1,"device":…,"name":"laptop"}
//       changes.jsonl              its changes, appended to (day_change.h)
//       snapshot.jsonl             everything it had taken in, now and then
//
// Each computer appends every change it makes to its own log, stamped by its
// hybrid clock, and reads every other computer's files as the synchroniser
// delivers them (the folder watcher tells it; a folder per computer, each
// watched, and the sync folder itself for computers that come and go). The
// changes are merged (day_plan_merge.h) into the list the task service holds
// and "vyn_store.json" keeps as before; a computer whose folder disappears
// keeps what it brought, since every computer's snapshot carries it on. The
// focus timer's running state stays on each computer.
//
// Without any other computer the only cost is one short append per change;
// syncing the log to disk, compacting it and reading other computers' files
// all happen on the sync loop, off the command path. Merging takes the lock
// in slices, so a command waits for at most one slice.
//
// Thread-safe. Two locks: the inbox's (the sync loop's reading state, taken
// only by the loop and the folder command) and the ledger's (the merged
// plan and this computer's own files, taken by the command path while it
// holds the task service or timer lock, and innermost there). The inbox's
// is taken before the ledger's, never the other way round; neither is held
// while taking a service lock.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/files.h"
#include "common/json.h"
#include "common/poisonable.h"
#include "error/app_error.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"
#include "services/focus_history/focus_session.h"
#include "services/sync_service/change_file_reader.h"
#include "services/sync_service/day_plan_merge.h"
#include "services/sync_service/hybrid_clock.h"
#include "services/sync_service/sync_identity.h"
#include "storage/task_list_text.h"

namespace vyn {

// Whether the store's task list could be read at start-up. A list that could
// not be read says nothing about which tasks exist.
enum class StoreRead { Loaded, Failed };

class SyncService {
 public:
  inline static constexpr const char* kIdentityFileName = "sync.json";
  inline static constexpr const char* kDefaultFolderName = "sync";
  inline static constexpr const char* kChangedEvent = "sync:changed";
  inline static constexpr const char* kChangesFileName = "changes.jsonl";
  inline static constexpr const char* kSnapshotFileName = "snapshot.jsonl";
  inline static constexpr const char* kDeviceFileName = "device.json";
  // A change file larger than this is not read (a log is compacted long
  // before: some hundred bytes a change).
  static constexpr uint64_t kMaxChangeFileBytes = 64ull * 1024 * 1024;

  struct Options {
    size_t compact_after = 1000;  // lines in this computer's log before it is compacted
    size_t merge_slice = 1000;    // changes merged per hold of the ledger lock
    std::string computer_name;    // the name a new identity takes; empty: the system's
  };

  // Reads this computer's identity ("sync.json" in `data_folder`, made on
  // the first start), prepares its folder in the sync folder and reads its
  // own files there. A sync folder that cannot be used leaves sync off for
  // this run (one line on `warnings`; status() says why): everything else
  // works as without it. Never fails. Every change to a file, in the data
  // folder and in the sync folder, goes through `files`, which must let one
  // thread sync a file while another appends to it (the real one does: the
  // log is synced off the command path's lock).
  static std::shared_ptr<SyncService> open(const std::filesystem::path& data_folder, Clock& clock,
                                           std::ostream& warnings, Options options,
                                           FileSystem& files = FileSystem::real());
  static std::shared_ptr<SyncService> open(const std::filesystem::path& data_folder, Clock& clock,
                                           std::ostream& warnings) {
    return open(data_folder, clock, warnings, Options{});
  }

  // --- Start-up, before any command ---------------------------------------------
  struct Start {
    std::vector<Task> tasks;   // the list the task service starts with
    bool tasks_moved = false;  // it is not the store's (readable) list: the store must be written
    std::vector<FocusSession> sessions;  // every session the plan holds
  };
  // Reads the other computers' files, records what the store or the focus
  // history hold that this computer's files lack (the first start with a
  // sync folder records everything), and answers the merged plan.
  Start start(const std::vector<Task>& stored, StoreRead store_read,
              const std::vector<FocusSession>& history);
  // The task service's list as it starts: later changes are measured from it.
  void adopt(const SharedTasks& tasks);

  // --- The command path (task service lock or timer lock held) ---------------------
  // The task list was saved: records how it differs from the list last
  // recorded or merged, and appends that to this computer's log.
  void tasks_saved(const SharedTasks& tasks);
  // A focus session ended here.
  void session_recorded(const FocusSession& session);

  // --- The sync loop --------------------------------------------------------------
  // Follows the sync folder and every computer's folder in it; `wake` is
  // called when something changed there, or this computer's log has work
  // for the loop (from any thread; it must not block).
  void watch(FolderWatcher& watcher, std::function<void()> wake);
  void stop_watching();

  struct Intake {
    bool tasks = false;     // the merged task list may differ from the one shown
    bool sessions = false;  // sessions came from elsewhere
    bool devices = false;   // a computer came, went, was renamed or changed something
  };
  // Reads what changed in the other computers' folders and merges it.
  Intake take_in();
  // The merged list, sharing the values of `current` where they are equal;
  // from now on changes are measured from it.
  SharedTasks merged_tasks(const SharedTasks& current);
  // Every session of the plan.
  std::vector<FocusSession> sessions();
  // Puts this computer's log on disk, writes what could not be written,
  // compacts the log when it has grown. Answers whether the loop should come
  // back without being woken (something to retry, or a folder it cannot
  // watch and looks at instead).
  bool upkeep();

  // Asks the next upkeep to write this computer's snapshot and start a new
  // log, as it does when the log has grown or a computer left.
  void compact_soon();

  // --- Settings ----------------------------------------------------------------
  // {"folder", "defaultFolder", "isDefault", "deviceId", "deviceName",
  //  "problem": text or null, "devices": [{"deviceId", "name", "lastChangeAt",
  //  "present"}]}, the other computers by their latest change, newest first.
  Json status();
  // Moves to another sync folder (nullopt or "": the default one). The
  // folder must be an absolute path and a folder that exists or can be made;
  // this computer's snapshot and log are written there, the old folder is
  // left as it is. Fails with InvalidInput saying why, changing nothing.
  std::expected<Json, AppError> use_folder(const std::optional<std::string>& folder_text);
  // Renames this computer as the others list it. Fails with InvalidInput
  // when the name is empty.
  std::expected<Json, AppError> rename_device(const std::string& name);

  struct Ledger;
  struct Inbox;
  SyncService(std::filesystem::path data_folder, Clock& clock, std::ostream& warnings,
              Options options, FileSystem& files, Ledger ledger);
  ~SyncService();

 private:
  void warn(const std::string& text);
  void wake();
  // Reads every changed file of the other computers' folders (all of them
  // with `everything`); their changes in the order read.
  std::vector<DayChange> read_devices(Inbox& inbox, bool everything, Intake& intake);
  // Merges `changes` in slices of the ledger lock.
  Intake merge(std::vector<DayChange> changes);

  // Constant after construction.
  const std::filesystem::path data_folder_;
  Clock& clock_;
  std::ostream& warnings_;
  const Options options_;
  FileSystem& files_;
  std::mutex warnings_mutex_;  // one line at a time on `warnings_`
  std::mutex wake_mutex_;
  std::function<void()> wake_;  // guarded by wake_mutex_
  // Guarded by their own locks; the inbox's first.
  std::unique_ptr<Poisonable<Inbox>> inbox_;
  std::unique_ptr<Poisonable<Ledger>> ledger_;
};

}  // namespace vyn
