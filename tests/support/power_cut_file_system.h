// PowerCutFileSystem: the real file system with a record of what a power cut
// would leave of it, for tests of durable writes (after LevelDB's
// db/fault_injection_test.cc).
//
// Every change under one folder, the root, goes to the real disk and is also
// recorded: the bytes each file holds and the bytes it held at its last
// sync, and each folder's names as they are and as they were at its last
// sync. After a power cut the disk holds a file's synced bytes only (a new
// file that was never synced is empty; a truncation counts at once), and a
// folder's synced names only, plus perhaps some of the name changes made
// since, in the order they were made (a journaling file system may have
// written them before the data: a rename that reached the disk while the
// renamed file's bytes did not leaves an empty file in the old one's place).
// Bytes appended to a file since its last sync may also have reached the
// disk in part, or all of them (the system writes a file's cached pages back
// whenever it likes, in order for an append-only file's end): a reader of an
// appended log then finds it ending in part of a line.
// write_what_survives() writes that state into another folder, where the app
// can be started again as after the cut.
//
// The power can also be set to go off after a number of steps: from then on
// every step fails, changing nothing, as the machine that stopped would.
//
// Syncs are recorded, not passed on: the record is the disk under test, and
// a real sync at every step would make a test of thousands of runs slow on
// a real disk.
//
// What is under the root at construction counts as being on the disk.
// Changes outside the root are refused, so a writer under test cannot
// escape the record unnoticed. Not thread-safe: one test thread at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace vyn::testing {

class PowerCutFileSystem final : public FileSystem {
 public:
  explicit PowerCutFileSystem(std::filesystem::path root);
  ~PowerCutFileSystem() override;

  // The power goes off before step number `steps` (counted from 0 since
  // construction): that step and every later one fail.
  void cut_power_before_step(size_t steps) { cut_before_ = steps; }
  // The steps taken (or refused) so far: each create, write, sync, close,
  // append, file sync, replace, remove, folder creation and folder sync is
  // one.
  size_t steps() const { return steps_; }
  // Whether a step has been refused.
  bool power_was_cut() const { return steps_ > cut_before_; }

  // How many name changes (a file or folder created, a replace, a remove)
  // no folder sync has made durable yet.
  size_t unsynced_name_changes() const { return pending_.size(); }
  // What a power cut leaves of the bytes appended to a file since its last
  // sync.
  enum class UnsyncedAppends {
    Lost,  // none of them
    Half,  // the first half of them (a log's last line cut short, as a rule)
    Kept,  // all of them
  };
  // Whether some file that is there now holds appended bytes not synced yet.
  bool has_unsynced_appends() const;
  // Writes into `into` (an empty folder) what a power cut now would leave
  // under the root, with the first `kept_name_changes` of the unsynced name
  // changes on the disk as well.
  void write_what_survives(size_t kept_name_changes, const std::filesystem::path& into,
                           UnsyncedAppends appends = UnsyncedAppends::Lost) const;

  // --- FileSystem -------------------------------------------------------------
  std::expected<std::unique_ptr<WritableFile>, os::Error> create_file(
      const std::filesystem::path& path, os::IfExists if_exists) override;
  std::expected<void, os::Error> replace(const std::filesystem::path& from,
                                         const std::filesystem::path& to) override;
  std::expected<void, os::Error> append_file(const std::filesystem::path& path,
                                             std::string_view bytes) override;
  std::expected<void, os::Error> sync_file(const std::filesystem::path& path) override;
  std::expected<void, os::Error> remove_file(const std::filesystem::path& path) override;
  std::expected<void, os::Error> create_folder(const std::filesystem::path& path) override;
  std::expected<void, os::Error> sync_folder(const std::filesystem::path& path) override;

 private:
  class File;
  struct Node {
    bool folder = false;
    std::string bytes;      // what the file holds now
    std::string synced;     // what it held at its last sync
    bool appended = false;  // bytes were appended to it since its last sync
  };
  // A name (a path under the root) that now leads to a node, or to nothing.
  struct NameChange {
    std::filesystem::path name;
    std::optional<size_t> node;
  };
  // The name changes of one step, which reach the disk together or not at
  // all (a replace moves one name and frees another).
  using Step = std::vector<NameChange>;
  using Names = std::map<std::filesystem::path, size_t>;

  // Counts a step; fails when the power is off.
  std::expected<void, os::Error> step();
  // `path` made absolute and normal, or a failure when it is not under the root.
  std::expected<std::filesystem::path, os::Error> under_root(
      const std::filesystem::path& path) const;
  void record(Step change);
  void take_in(const std::filesystem::path& path);

  const std::filesystem::path root_;
  std::vector<Node> nodes_;
  Names names_;                // every name under the root as it is now
  Names synced_names_;         // as the disk has them
  std::vector<Step> pending_;  // name changes not yet synced, oldest first
  size_t steps_ = 0;
  size_t cut_before_ = static_cast<size_t>(-1);
};

}  // namespace vyn::testing
