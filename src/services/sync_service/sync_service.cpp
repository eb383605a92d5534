/*
 * Keeps one merged day plan from this computer's changes and those that other computers leave in
 * the sync folder. A local save is diffed against the baseline, stamped, applied to the plan and
 * appended to this computer's log; take_in() reads the other folders through the inbox and merges
 * them into the same plan. Now and then the plan is written whole as a snapshot and the log starts
 * anew. Inbox and ledger have a lock each; where both are held, the inbox's is taken first. After
 * start() the list in use must go to adopt() before tasks_saved() is called.
 */
#include "services/sync_service/sync_service.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "common/os_files.h"
#include "common/strict_json.h"
#include "services/focus_history/focus_history.h"
#include "services/sync_service/store_reconcile.h"
#include "services/sync_service/task_list_diff.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;

// The same id and name give the same text, which lets write_device_record() compare it with the
// file and skip the write.
std::string device_record_text(const std::string& device_id, const std::string& name) {
  Json json = Json::object();
  json["format"] = kChangeFileFormat;
  json["device"] = device_id;
  json["name"] = name;
  return json.dump(2);
}

// The name in a device record, or nullopt when it is not one.
std::optional<std::string> device_record_name(const std::string& text) {
  auto json = parse_strict_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  const auto name = json->find("name");
  if (name == json->end() || !name->is_string()) return std::nullopt;
  // Another computer wrote this name, so it is trimmed and shortened here as well.
  return cleaned_device_name(name->get_ref<const std::string&>());
}

// The files of one computer's folder, read in this order.
struct DeviceFiles {
  std::filesystem::path snapshot;
  std::filesystem::path log;
  std::filesystem::path record;
};
DeviceFiles files_of(const std::filesystem::path& device_folder) {
  return {device_folder / SyncService::kSnapshotFileName,
          device_folder / SyncService::kChangesFileName,
          device_folder / SyncService::kDeviceFileName};
}

std::string shown(const std::filesystem::path& path) { return os::utf8_of(path); }

}  // namespace

// --- State -----------------------------------------------------------------------

struct SyncService::Ledger {
  explicit Ledger(Clock& wall) : clock(wall) {}

  SyncIdentity identity;
  std::filesystem::path folder;        // the sync folder in use
  // While this is false, commands still move the baseline, but nothing is stamped, applied to the
  // plan or logged.
  bool active = false;                 // this computer's folder there can be written
  std::optional<std::string> problem;  // why not, or what failed last
  // Everything known here: this computer's files, the others' and the commands since. Snapshots
  // are written from it, so a change must be applied to it even when its log line cannot be
  // written.
  DayPlanMerge plan;
  HybridClock clock;
  // It must follow each merged list that is handed out, or the next tasks_saved() would record the
  // others' changes as this computer's own.
  SharedTasks baseline;  // the task list as last recorded or merged

  // This computer's log.
  size_t log_lines = 0;
  // append_changes() compares it with the file's real size to notice that something else wrote the
  // log.
  uint64_t log_size = 0;      // its size as this computer last wrote it
  bool log_unsynced = false;  // appended to since it was last put on disk
  bool compact_due = false;   // compact at the next upkeep (a write failed, a computer left)
  // Keeps a failing disk from giving one warning for each command; upkeep() clears it when a
  // compaction succeeds.
  bool append_failure_reported = false;
  bool identity_changed = false;  // the inbox must learn the new device id

  // The paths are worked out from the folder and the id at each call, so changing either one moves
  // all of them at once.
  std::filesystem::path own_folder() const { return folder / identity.device_id; }
  std::filesystem::path log_path() const { return own_folder() / kChangesFileName; }
  std::filesystem::path snapshot_path() const { return own_folder() / kSnapshotFileName; }
};

struct SyncService::Inbox {
  struct Device {
    std::unique_ptr<FolderWatch> watch;
    ChangeFileReader snapshot_reader;
    ChangeFileReader log_reader;
    // The stamps at the last look, nullopt for a file that was absent or not yet looked at. A file
    // whose stamp is unchanged is not read again.
    std::optional<FileStamp> snapshot_stamp, log_stamp, record_stamp;
    std::optional<std::string> name;
    // A computer whose folder has gone keeps its entry with this set to false, so status() can
    // still list it by name.
    bool present = true;
    std::set<std::string> read_problems;  // reported, so not again
  };

  // Not owned. Set by watch() and null again after stop_watching(), so the watcher must live at
  // least that long.
  FolderWatcher* watcher = nullptr;
  std::filesystem::path folder;
  // A copy of the ledger's id, so that listing the folder needs no ledger lock; take_in() renews
  // it when the id changes.
  std::string own_id;
  std::unique_ptr<FolderWatch> root_watch;
  std::map<std::string, Device> devices;
  // Watches let go of: kept until stop_watching(), which runs on the thread
  // that may destroy them (the inotify watch's sources run on the event
  // loop's thread and must be removed there).
  std::vector<std::unique_ptr<FolderWatch>> retired;
  // Set from the start, so the first round lists the folder whether or not a watch has reported
  // anything.
  bool rescan_root = true;
  bool root_watch_failure_reported = false;
};

// --- Helpers of the ledger ----------------------------------------------------------

namespace {

using Ledger = SyncService::Ledger;

// Draws a new time from the ledger's clock, so the ledger's lock must be held. The caller still
// has to apply the change to the plan and log it.
DayChange stamped(Ledger& ledger, const TaskDelta& delta) {
  DayChange change;
  change.kind = delta.kind;
  change.stamp = ChangeStamp{ledger.clock.next(), ledger.identity.device_id};
  change.id = delta.values.id;
  change.values = delta.values;
  change.fields = delta.fields;
  return change;
}

DayChange session_change(Ledger& ledger, const FocusSession& session) {
  DayChange change;
  change.kind = DayChange::Kind::Session;
  change.stamp = ChangeStamp{ledger.clock.next(), ledger.identity.device_id};
  // Device id and start time together: 1765000000000 on device "k3v5q7x2m9a4b" gives
  // "k3v5q7x2m9a4b-1765000000000". Sessions that begin in the same millisecond on two computers
  // stay apart, and the same session logged twice here gets the same id.
  change.id = ledger.identity.device_id + "-" + std::to_string(session.start_time);
  change.session = session;
  return change;
}

// The snapshot's text: a header and every change of the plan, sessions that
// the focus history no longer keeps left out.
std::vector<std::string> snapshot_lines(const Ledger& ledger, uint64_t now) {
  std::vector<std::string> lines;
  lines.push_back(
      header_line(ChangeFileHeader{kChangeFileFormat, ledger.identity.device_id,
                                   ChangeFileHeader::File::Snapshot, new_generation()}));
  // Both numbers are unsigned: subtracting from a clock that reads less than the kept span would
  // wrap to a huge horizon and drop the sessions. Zero keeps them all.
  const uint64_t horizon =
      now > FocusHistory::kKeptDays * kDayMs ? now - FocusHistory::kKeptDays * kDayMs : 0;
  for (const DayChange& change : ledger.plan.as_changes()) {
    // Judged by its end, so a session that began before the horizon and ended on or after it
    // stays.
    if (change.kind == DayChange::Kind::Session && change.session.end_time < horizon) continue;
    // A change that cannot be put into a line is left out, and the rest of the snapshot is still
    // written.
    if (auto line = change_line(change)) lines.push_back(std::move(*line));
  }
  return lines;
}

// Writes `lines` as the snapshot, then starts a new log. Fails with the
// system's text (the old files then stand).
std::expected<void, std::string> write_snapshot_and_new_log(FileSystem& files, Ledger& ledger,
                                                            const std::vector<std::string>& lines) {
  // The folder may have been removed under the program.
  if (auto made = create_folders(files, ledger.own_folder()); !made) {
    return std::unexpected("cannot make " + shown(ledger.own_folder()) + ": " + made.error());
  }
  // Views into `lines`, which outlives the call, so the plan need not be joined into one large
  // string.
  std::vector<std::string_view> pieces(lines.begin(), lines.end());
  // The snapshot goes first. It already holds what the old log says, so a stop between the two
  // writes leaves a log that repeats it; starting the new log first could lose those changes.
  if (auto written = replace_file_with_pieces(files, ledger.snapshot_path(), pieces); !written) {
    return std::unexpected("cannot write " + shown(ledger.snapshot_path()) + ": " +
                           written.error());
  }
  const std::string header =
      header_line(ChangeFileHeader{kChangeFileFormat, ledger.identity.device_id,
                                   ChangeFileHeader::File::Changes, new_generation()});
  if (auto written = replace_file(files, ledger.log_path(), header); !written) {
    return std::unexpected("cannot write " + shown(ledger.log_path()) + ": " + written.error());
  }
  // The header counts in the size but not in the lines: log_size has to equal the file's size
  // exactly, while log_lines is only measured against compact_after.
  ledger.log_lines = 0;
  ledger.log_size = header.size();
  ledger.log_unsynced = false;
  ledger.compact_due = false;
  return {};
}

std::expected<void, std::string> write_device_record(FileSystem& files, const Ledger& ledger) {
  const auto path = ledger.own_folder() / SyncService::kDeviceFileName;
  const std::string text =
      device_record_text(ledger.identity.device_id, ledger.identity.device_name);
  // An unchanged record is not written again, so a plain restart gives the other computers nothing
  // new to read. If the read fails, the record is written anyway.
  auto present = read_file_if_present(path);
  if (present && *present && **present == text) return {};
  if (auto written = replace_file(files, path, text); !written) {
    return std::unexpected("cannot write " + shown(path) + ": " + written.error());
  }
  return {};
}

}  // namespace

// --- Opening -----------------------------------------------------------------------

SyncService::SyncService(std::filesystem::path data_folder, Clock& clock, std::ostream& warnings,
                         Options options, FileSystem& files, Ledger ledger)
    : data_folder_(std::move(data_folder)),
      clock_(clock),
      warnings_(warnings),
      options_(std::move(options)),
      files_(files),
      inbox_(std::make_unique<Poisonable<Inbox>>()),
      ledger_(std::make_unique<Poisonable<Ledger>>(std::move(ledger))) {}

// Defined here because Inbox and Ledger are complete types only in this file, and the unique_ptrs
// need that to destroy them.
SyncService::~SyncService() = default;

// Reads this computer's own files only; the others' follow in start(). A service comes back even
// when the folder cannot be used: it is then inactive, and the day plan works without sync.
std::shared_ptr<SyncService> SyncService::open(const std::filesystem::path& data_folder,
                                               Clock& clock, std::ostream& warnings,
                                               Options options, FileSystem& files) {
  const std::string computer =
      options.computer_name.empty() ? os::computer_name() : options.computer_name;
  Ledger ledger(clock);
  // Comes before everything else, since the id and the chosen folder decide each path below.
  ledger.identity = load_sync_identity(files, data_folder / kIdentityFileName, computer, warnings);
  ledger.folder = ledger.identity.folder.value_or(data_folder / kDefaultFolderName);
  ledger.baseline = {};

  // This computer's own files: what it knew when it last ran.
  std::string problem;
  if (auto made = create_folders(files, ledger.own_folder()); !made) {
    problem = "cannot make " + shown(ledger.own_folder()) + ": " + made.error();
  } else {
    bool log_ends_badly = false;
    for (const auto& path : {ledger.snapshot_path(), ledger.log_path()}) {
      auto text = os::read_regular_file(path, kMaxChangeFileBytes);
      if (!text) {
        // A missing file is normal on a first start. Any other failure leaves the service
        // inactive, so a log that could not be read is not replaced by a plan that lacks its
        // changes.
        if (text.error().kind != os::Error::Kind::NotFound) {
          problem = "cannot read " + shown(path) + ": " + text.error().text;
        }
        continue;
      }
      ChangeFileReader reader;
      auto read = reader.take(*text, shown(path));
      for (const std::string& line : read.problems) {
        warnings << "[vyn Sync Warning] " << line << '\n' << std::flush;
      }
      for (const DayChange& change : read.changes) {
        // Stamps from earlier runs move the clock forward, so new changes are stamped later than
        // those even if the wall clock was set back meanwhile.
        ledger.clock.observe(change.stamp.at);
        ledger.plan.apply(change);
      }
      if (path == ledger.log_path()) {
        ledger.log_lines = read.changes.size();
        ledger.log_size = text->size();
        // Never appended to after a torn line or under another header: the
        // log is written anew first.
        log_ends_badly = !read.header || reader.has_unread_part() ||
                         read.header->device != ledger.identity.device_id;
      }
    }
    if (problem.empty()) {
      std::error_code error;
      // An error while asking counts as a missing log. The new log is not written here but in
      // start(), once the others' changes are in the plan too.
      if (!std::filesystem::exists(ledger.log_path(), error) || log_ends_badly) {
        ledger.compact_due = true;
      }
      if (auto written = write_device_record(files, ledger); !written) problem = written.error();
    }
  }
  if (!problem.empty()) {
    warnings << "[vyn Sync Warning] The sync folder cannot be used (" << problem
             << "); the day plan stays on this computer for now\n"
             << std::flush;
    ledger.problem = "The sync folder cannot be used: " + problem;
  } else {
    ledger.active = true;
  }
  auto service = std::make_shared<SyncService>(data_folder, clock, warnings, std::move(options),
                                               files, std::move(ledger));
  {
    // The inbox gets its own copies of folder and id. The locks are not checked, as no other
    // thread knows this service yet.
    auto inbox = service->inbox_->lock();
    auto ledger_guard = service->ledger_->lock();
    (*inbox)->folder = (*ledger_guard)->folder;
    (*inbox)->own_id = (*ledger_guard)->identity.device_id;
  }
  return service;
}

// Has a mutex of its own, so lines from different threads do not mix and it can be called with the
// inbox or the ledger locked.
void SyncService::warn(const std::string& text) {
  std::lock_guard lock(warnings_mutex_);
  warnings_ << "[vyn Sync Warning] " << text << '\n' << std::flush;
}

// The callback is copied and called without the mutex, so it may itself call watch() or
// stop_watching(). A copy taken just before stop_watching() can still run after it.
void SyncService::wake() {
  std::function<void()> wake;
  {
    std::lock_guard lock(wake_mutex_);
    wake = wake_;
  }
  if (wake) wake();
}

// --- Start-up -------------------------------------------------------------------

SyncService::Start SyncService::start(const std::vector<Task>& stored, StoreRead store_read,
                                      const std::vector<FocusSession>& history) {
  Start start;
  // The early returns below hand back the stored list unchanged and no sessions.
  start.tasks = stored;
  Intake ignored;
  std::vector<DayChange> remote;
  {
    auto inbox = inbox_->lock();
    if (!inbox) return start;
    // read_devices() may lock the ledger itself, so it has to run before the ledger is locked
    // here. `true` makes it look at each folder, since no watch has reported anything yet.
    remote = read_devices(**inbox, true, ignored);
  }
  auto locked = ledger_->lock();
  if (!locked) return start;
  Ledger& ledger = **locked;
  if (!ledger.active) return start;

  // Copied before the others' changes go in, because reconcile_with_store() needs both views: what
  // this computer's files said, and the plan after the merge.
  const DayPlanMerge known = ledger.plan;
  for (const DayChange& change : remote) {
    ledger.clock.observe(change.stamp.at);
    ledger.plan.apply(change);
  }

  std::vector<TaskDelta> deltas;
  // Skipped when the store was not loaded: an empty list standing in for it could pass for the
  // user having deleted every task.
  if (store_read == StoreRead::Loaded) deltas = reconcile_with_store(stored, known, ledger.plan);
  // Sessions that the focus history has and the plan lacks, such as those recorded while the sync
  // folder could not be used.
  const std::vector<FocusSession> unlogged = sessions_missing_from(history, ledger.plan);
  std::string text;
  size_t lines = 0;
  for (const TaskDelta& delta : deltas) {
    const DayChange change = stamped(ledger, delta);
    ledger.plan.apply(change);
    if (auto line = change_line(change)) {
      text += *line;
      ++lines;
    }
  }
  for (const FocusSession& session : unlogged) {
    const DayChange change = session_change(ledger, session);
    ledger.plan.apply(change);
    if (auto line = change_line(change)) {
      text += *line;
      ++lines;
    }
  }
  // A first start brings the whole list and history at once: they go
  // straight into the snapshot.
  if (ledger.compact_due || ledger.log_lines + lines >= options_.compact_after) {
    // The new changes are in the plan already, so the snapshot carries them and `text` is not
    // needed. With compact_after at 100, 90 logged changes and 12 new ones make 102 and lead here;
    // 90 and 5 are appended instead.
    if (auto written =
            write_snapshot_and_new_log(files_, ledger, snapshot_lines(ledger, clock_.now_ms()));
        !written) {
      warn("Could not write this computer's day plan to the sync folder (" + written.error() +
           "); it is tried again");
      ledger.problem = "Could not write to the sync folder: " + written.error();
      ledger.compact_due = true;
    }
  } else if (!text.empty()) {
    // Off the command path: on disk before the first command runs.
    if (auto appended = append_durably(files_, ledger.log_path(), text); appended) {
      ledger.log_lines += lines;
      ledger.log_size += text.size();
    } else {
      // The changes are not lost: the plan holds them, and the next upkeep() writes it whole.
      ledger.compact_due = true;
    }
  }

  // The store's own list when the merge says the same, so a list with a
  // repeated id or in an order of its own is kept as it is.
  std::vector<Task> listed = ledger.plan.tasks();
  // The stored list without repeats, for a fair comparison with the plan. If the store has A, B, A
  // and the plan says A, B, the two agree, and the stored list goes back with its repeat.
  std::vector<Task> first_of_each;
  std::set<std::string_view> seen;
  for (const Task& task : stored) {
    if (seen.insert(task.id).second) first_of_each.push_back(task);
  }
  // A store that could not be read is left alone until the next save (which
  // keeps it aside first); the plan's list stands in for it meanwhile.
  if (store_read == StoreRead::Failed) {
    start.tasks = std::move(listed);
  } else if (listed != first_of_each) {
    start.tasks = std::move(listed);
    // Tells the caller that this list is no longer the one in the store.
    start.tasks_moved = true;
  }
  for (const auto& [id, state] : ledger.plan.sessions()) start.sessions.push_back(state.session);
  return start;
}

// start() leaves the baseline empty. Without this call the first tasks_saved() would compare
// against no tasks and could record the whole list as new.
void SyncService::adopt(const SharedTasks& tasks) {
  auto ledger = ledger_->lock();
  if (ledger) (*ledger)->baseline = tasks;
}

// --- The command path ---------------------------------------------------------------

namespace {

// Appends `text` (`lines` changes) to this computer's log. A log that
// another program wrote meanwhile, or an append that fails, leaves the
// changes to the next compaction, which writes the whole plan.
void append_changes(FileSystem& files, Ledger& ledger, const std::string& text, size_t lines,
                    const std::function<void(const std::string&)>& warn) {
  // A compaction is coming (a write failed, or the log is not this
  // computer's as it wrote it): it writes these changes with the rest.
  if (ledger.compact_due) return;
  // If this computer left the log at 4,096 bytes and it now has 4,200, something else has written
  // to it.
  const std::optional<FileStamp> stamp = file_stamp(ledger.log_path());
  if (!stamp || stamp->size != ledger.log_size) {
    // Gone, or written by someone else: not appended to blindly.
    ledger.compact_due = true;
    // A log that is gone is simply written again under the same id. One of another size means two
    // writers share the id and would replace each other's files, so this computer moves to a new
    // one.
    if (stamp && !ledger.identity_changed) {
      warn("Another computer writes " + shown(ledger.log_path()) +
           " (was this data folder copied from it?); this computer takes a new device id");
      // Stamps carry the new id from here on; upkeep() makes its folder and saves it, and
      // take_in() tells the inbox.
      ledger.identity.device_id = new_device_id();
      ledger.identity_changed = true;
    }
    return;
  }
  if (auto appended = append_to_file(files, ledger.log_path(), text); !appended) {
    // The failed append may have left part of a line behind; a compaction replaces the log, so
    // nothing is added after it.
    ledger.compact_due = true;
    ledger.problem = "Could not write to the sync folder: " + appended.error();
    if (!ledger.append_failure_reported) {
      warn("Could not write to " + shown(ledger.log_path()) + ": " + appended.error() +
           "; the changes are written again later");
      ledger.append_failure_reported = true;
    }
    return;
  }
  // Counted only after success, so that log_size stays equal to the file's size.
  ledger.log_lines += lines;
  ledger.log_size += text.size();
  // The append is not forced to disk here, where a command is waiting; upkeep() does that.
  ledger.log_unsynced = true;
}

}  // namespace

void SyncService::tasks_saved(const SharedTasks& tasks) {
  {
    auto locked = ledger_->lock();
    if (!locked) return;
    Ledger& ledger = **locked;
    const std::vector<TaskDelta> deltas = diff_task_lists(ledger.baseline, tasks);
    // Moved even while inactive: use_folder() later takes the list from here to catch up on what
    // was not recorded.
    ledger.baseline = tasks;
    if (!ledger.active || deltas.empty()) return;
    std::string text;
    for (const TaskDelta& delta : deltas) {
      const DayChange change = stamped(ledger, delta);
      // Applied before the append, so the change reaches the next snapshot even if
      // append_changes() writes nothing.
      ledger.plan.apply(change);
      if (auto line = change_line(change)) text += *line;
    }
    append_changes(files_, ledger, text, deltas.size(),
                   [this](const std::string& line) { warn(line); });
  }
  // Called after the ledger is released, as the callback belongs to the caller and may lead back
  // into this class.
  wake();
}

void SyncService::session_recorded(const FocusSession& session) {
  {
    auto locked = ledger_->lock();
    if (!locked) return;
    Ledger& ledger = **locked;
    // Nothing is queued while inactive; a later start() finds the session in the focus history and
    // logs it then.
    if (!ledger.active) return;
    const DayChange change = session_change(ledger, session);
    ledger.plan.apply(change);
    auto line = change_line(change);
    if (!line) return;
    append_changes(files_, ledger, *line, 1, [this](const std::string& text) { warn(text); });
  }
  wake();
}

// --- The sync loop ------------------------------------------------------------------

void SyncService::watch(FolderWatcher& watcher, std::function<void()> wake) {
  {
    // Set before any watch exists, so an event that comes at once already finds the callback.
    std::lock_guard lock(wake_mutex_);
    wake_ = std::move(wake);
  }
  {
    auto locked = inbox_->lock();
    if (!locked) return;
    Inbox& inbox = **locked;
    inbox.watcher = &watcher;
    // The callback only wakes the loop; what changed is fetched with take_changes() in the next
    // round.
    auto root = watcher.watch(inbox.folder, [this] { this->wake(); });
    if (root) {
      inbox.root_watch = std::move(*root);
    } else if (!inbox.root_watch_failure_reported) {
      warn("Cannot watch the sync folder (" + root.error() +
           "); it is looked at every few seconds");
      inbox.root_watch_failure_reported = true;
    }
    // Devices already read get their watches at the next round, which also
    // looks at every file again, for what came between start() and now.
    inbox.rescan_root = true;
  }
  this->wake();
}

void SyncService::stop_watching() {
  {
    // Cleared first, so an event that arrives while the watches are being removed wakes nobody.
    std::lock_guard lock(wake_mutex_);
    wake_ = nullptr;
  }
  auto locked = inbox_->lock();
  if (!locked) return;
  Inbox& inbox = **locked;
  inbox.root_watch.reset();
  for (auto& [id, device] : inbox.devices) device.watch.reset();
  inbox.retired.clear();
  // Later rounds open no new watch and, with no root watch, look at each folder every time.
  inbox.watcher = nullptr;
}

// The caller holds the inbox's lock but not the ledger's, which is taken here when a folder has
// gone. The changes are returned unmerged, and intake.devices is set when a computer appears,
// disappears or gets another name.
std::vector<DayChange> SyncService::read_devices(Inbox& inbox, bool everything, Intake& intake) {
  std::vector<DayChange> changes;
  // Taken before the folder is listed, so a change that comes during the listing is kept for the
  // next round instead of being cleared unseen.
  if (inbox.root_watch && !inbox.root_watch->take_changes().empty()) inbox.rescan_root = true;
  const bool look_everywhere = everything || inbox.rescan_root || inbox.root_watch == nullptr;
  if (look_everywhere) {
    inbox.rescan_root = false;
    std::set<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(inbox.folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      const std::string name = os::utf8_of(it->path().filename());
      // Other programs may keep files here too. This computer's own folder is skipped because its
      // changes are in the plan already.
      if (!is_device_id(name) || name == inbox.own_id) continue;
      // A real folder only: a link could lead anywhere.
      std::error_code kind_error;
      if (!it->is_directory(kind_error) || it->is_symlink(kind_error)) continue;
      found.insert(name);
    }
    for (auto& [id, device] : inbox.devices) {
      const bool present = found.contains(id);
      if (device.present && !present) {
        // Gone: what it brought stays, and this computer's next snapshot
        // carries it on for computers that never saw that folder.
        if (device.watch) inbox.retired.push_back(std::move(device.watch));
        // Clears the readers and stamps, so a folder that comes back is read from its beginning.
        // The name stays for status().
        device = Inbox::Device{.name = device.name, .present = false};
        intake.devices = true;
        if (auto ledger = ledger_->lock()) (*ledger)->compact_due = true;
      }
    }
    for (const std::string& id : found) {
      // try_emplace() leaves a known computer's entry alone, with its readers and stamps.
      auto [entry, added] = inbox.devices.try_emplace(id);
      if (added || !entry->second.present) {
        entry->second.present = true;
        intake.devices = true;
      }
    }
  }
  for (auto& [id, device] : inbox.devices) {
    if (!device.present) continue;
    const std::filesystem::path folder = inbox.folder / id;
    // Opened before the files are read, so a write that lands after the read is still reported. If
    // the watch cannot be opened, it is tried again at the next round.
    if (!device.watch && inbox.watcher != nullptr) {
      if (auto watch = inbox.watcher->watch(folder, [this] { this->wake(); })) {
        device.watch = std::move(*watch);
      }
    }
    bool look = look_everywhere || device.watch == nullptr;
    if (device.watch && !device.watch->take_changes().empty()) look = true;
    if (!look) continue;

    const DeviceFiles files = files_of(folder);
    const auto read_one = [&](const std::filesystem::path& path, std::optional<FileStamp>& seen,
                              ChangeFileReader* reader) {
      // The stamp is taken before the bytes. A write in between leaves an older stamp remembered,
      // so the next look reads the file again; the other way round, that write could be missed.
      const std::optional<FileStamp> stamp = file_stamp(path);
      if (stamp == seen) return;
      seen = stamp;
      if (!stamp) return;
      auto bytes = os::read_regular_file(path, kMaxChangeFileBytes);
      if (!bytes) {
        if (bytes.error().kind == os::Error::Kind::NotFound) return;
        const std::string problem = "Could not read " + shown(path) + ": " + bytes.error().text;
        if (device.read_problems.insert(problem).second) warn(problem);
        return;
      }
      if (reader == nullptr) {
        // The device record holds no changes, only the name, so it needs no reader.
        if (auto name = device_record_name(*bytes); name && name != device.name) {
          device.name = std::move(*name);
          intake.devices = true;
        }
        return;
      }
      const std::string file_name = id + "/" + os::utf8_of(path.filename());
      auto read = reader->take(*bytes, file_name);
      for (const std::string& problem : read.problems) warn(problem);
      for (DayChange& change : read.changes) changes.push_back(std::move(change));
    };
    read_one(files.snapshot, device.snapshot_stamp, &device.snapshot_reader);
    read_one(files.log, device.log_stamp, &device.log_reader);
    read_one(files.record, device.record_stamp, nullptr);
  }
  return changes;
}

SyncService::Intake SyncService::merge(std::vector<DayChange> changes) {
  Intake intake;
  // At least 1, or the loop would never move on. With a slice of 256, 1,000 changes take the lock
  // four times: three times for 256 changes and once for 232.
  const size_t slice = std::max<size_t>(1, options_.merge_slice);
  for (size_t from = 0; from < changes.size(); from += slice) {
    // The lock is let go between slices, so a command recording its change
    // waits for one slice at most.
    auto locked = ledger_->lock();
    if (!locked) return intake;
    Ledger& ledger = **locked;
    const size_t to = std::min(changes.size(), from + slice);
    for (size_t k = from; k < to; ++k) {
      // Later commands here are then stamped after everything merged so far, even when the other
      // computer's clock runs ahead of this one's.
      ledger.clock.observe(changes[k].stamp.at);
      const DayPlanMerge::Effect effect = ledger.plan.apply(changes[k]);
      intake.tasks |= effect.tasks;
      intake.sessions |= effect.sessions;
    }
  }
  // Any change moves a computer's last change time in status(), even one that leaves tasks and
  // sessions as they were.
  if (!changes.empty()) intake.devices = true;
  return intake;
}

SyncService::Intake SyncService::take_in() {
  Intake intake;
  std::vector<DayChange> changes;
  {
    auto locked = inbox_->lock();
    if (!locked) return intake;
    Inbox& inbox = **locked;
    {
      // A new device id (this computer found its log written by another):
      // its old folder is now read like another computer's.
      auto ledger = ledger_->lock();
      if (ledger && (*ledger)->identity.device_id != inbox.own_id) {
        inbox.own_id = (*ledger)->identity.device_id;
        inbox.rescan_root = true;
      }
    }
    changes = read_devices(inbox, false, intake);
  }
  // The inbox is released by now, so a long merge holds up neither use_folder() nor status() at
  // that lock.
  const Intake merged = merge(std::move(changes));
  intake.tasks |= merged.tasks;
  intake.sessions |= merged.sessions;
  intake.devices |= merged.devices;
  return intake;
}

SharedTasks SyncService::merged_tasks(const SharedTasks& current) {
  auto locked = ledger_->lock();
  if (!locked) return current;
  Ledger& ledger = **locked;
  if (!ledger.active) return current;
  SharedTasks merged = reconcile_tasks(current, ledger.plan.tasks());
  // Set under the same lock that read the plan. The caller has to put the returned list to use,
  // because the next tasks_saved() is diffed against it.
  ledger.baseline = merged;
  return merged;
}

std::vector<FocusSession> SyncService::sessions() {
  std::vector<FocusSession> all;
  auto locked = ledger_->lock();
  if (!locked) return all;
  for (const auto& [id, state] : (*locked)->plan.sessions()) all.push_back(state.session);
  return all;
}

// Does the slow file work away from the commands. True asks the caller to come back without
// waiting for an event: a write failed, or a folder has no watch to report its changes.
bool SyncService::upkeep() {
  std::filesystem::path unsynced;
  bool come_back = false;
  {
    auto locked = ledger_->lock();
    if (!locked) return false;
    Ledger& ledger = **locked;
    if (!ledger.active) return false;
    if (ledger.identity_changed) {
      // Under the new id: its own folder, its whole plan there, and the
      // identity file.
      (void)create_folders(files_, ledger.own_folder());
      (void)write_device_record(files_, ledger);
      // If this fails, the new id still holds for the rest of this run.
      if (auto saved =
              save_sync_identity(files_, data_folder_ / kIdentityFileName, ledger.identity);
          !saved) {
        warn("Could not write " + shown(data_folder_ / kIdentityFileName) + ": " + saved.error());
      }
      ledger.identity_changed = false;
      ledger.compact_due = true;
    }
    // The log is replaced once it holds compact_after changes, which bounds what the other
    // computers have to read.
    if (ledger.compact_due || ledger.log_lines >= options_.compact_after) {
      if (auto written =
              write_snapshot_and_new_log(files_, ledger, snapshot_lines(ledger, clock_.now_ms()));
          written) {
        ledger.problem.reset();
        ledger.append_failure_reported = false;
      } else {
        ledger.compact_due = true;
        ledger.problem = "Could not write to the sync folder: " + written.error();
        // Without this a failed write would wait for the next change before it was tried again.
        come_back = true;
      }
    }
    if (ledger.log_unsynced) {
      unsynced = ledger.log_path();
      // Cleared before the disk step, not after it: a command that appends meanwhile sets it
      // again, and its line is put on disk in the next round. After a compaction it is false
      // already.
      ledger.log_unsynced = false;
    }
  }
  // Put on disk without the lock: a command appending meanwhile does not
  // wait for the disk.
  if (!unsynced.empty()) {
    if (auto synced = sync_to_disk(files_, unsynced); !synced) {
      if (auto locked = ledger_->lock()) (*locked)->log_unsynced = true;
      come_back = true;
    }
  }
  // Folders that cannot be watched are looked at on every round instead.
  if (auto inbox = inbox_->lock(); inbox && (*inbox)->watcher != nullptr) {
    bool unwatched = (*inbox)->root_watch == nullptr;
    for (const auto& [id, device] : (*inbox)->devices) {
      unwatched = unwatched || (device.present && device.watch == nullptr);
    }
    come_back = come_back || unwatched;
  }
  return come_back;
}

// Only sets the flag and wakes nobody; the next upkeep() does the work. Until then
// append_changes() leaves new changes to that snapshot.
void SyncService::compact_soon() {
  if (auto locked = ledger_->lock()) (*locked)->compact_due = true;
}

// --- Settings ---------------------------------------------------------------------

Json SyncService::status() {
  // Joins two sources: the folders the inbox has seen and the stamps in the plan. A computer known
  // by its stamps alone, say through another's snapshot, is listed without a name and as not
  // present.
  struct Seen {
    std::optional<std::string> name;
    bool present = false;
    std::optional<uint64_t> last_change;
  };
  std::map<std::string, Seen> devices;
  {
    // The two locks are taken one after the other, not together, so a slow round over the folders
    // does not hold up commands through this call.
    auto inbox = inbox_->lock();
    if (inbox) {
      for (const auto& [id, device] : (*inbox)->devices) {
        devices[id].name = device.name;
        devices[id].present = device.present;
      }
    }
  }
  Json json = Json::object();
  auto locked = ledger_->lock();
  if (!locked) return json;
  const Ledger& ledger = **locked;
  for (const auto& [id, latest] : ledger.plan.latest_by_device()) {
    if (id != ledger.identity.device_id) devices[id].last_change = latest.time;
  }
  devices.erase(ledger.identity.device_id);
  const std::filesystem::path default_folder = data_folder_ / kDefaultFolderName;
  json["folder"] = shown(ledger.folder);
  json["defaultFolder"] = shown(default_folder);
  json["isDefault"] = !ledger.identity.folder.has_value();
  json["deviceId"] = ledger.identity.device_id;
  json["deviceName"] = ledger.identity.device_name;
  json["problem"] = ledger.problem ? Json(*ledger.problem) : Json(nullptr);
  std::vector<std::pair<std::string, Seen>> listed(devices.begin(), devices.end());
  // Latest change first. Times of 300, none and 500 come out as 500, 300, none; equal ones stay in
  // the order of their ids, as the map gave them.
  std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
    return a.second.last_change.value_or(0) > b.second.last_change.value_or(0);
  });
  Json list = Json::array();
  for (const auto& [id, seen] : listed) {
    Json device = Json::object();
    device["deviceId"] = id;
    device["name"] = seen.name ? Json(*seen.name) : Json(nullptr);
    device["lastChangeAt"] = seen.last_change ? Json(*seen.last_change) : Json(nullptr);
    device["present"] = seen.present;
    list.push_back(std::move(device));
  }
  json["devices"] = std::move(list);
  return json;
}

// Checks the path, makes the folder, writes this computer's whole plan there and saves the choice;
// the identity in use changes only after all of that has worked. Missing or blank text means the
// default folder.
std::expected<Json, AppError> SyncService::use_folder(
    const std::optional<std::string>& folder_text) {
  const std::filesystem::path default_folder = data_folder_ / kDefaultFolderName;
  std::filesystem::path folder = default_folder;
  const bool chose_default = !folder_text || text::trim(*folder_text).empty();
  if (!chose_default) {
    const std::string trimmed(text::trim(*folder_text));
    folder = os::path_from_utf8(trimmed);
    // A relative path would depend on the directory the program happened to start in.
    if (!folder.is_absolute()) {
      return std::unexpected(AppError::invalid_input(
          "The sync folder must be a full path, starting from the top of the disk"));
    }
  }
  folder = folder.lexically_normal();
  // A trailing slash leaves an empty file name: "/home/Sync/" becomes "/home/Sync", so the
  // comparisons below see one form. The root "/" is its own parent and stays.
  if (folder.has_filename() == false && folder.has_parent_path()) folder = folder.parent_path();
  // True for the base itself too. Against "/a", "/a/b" gives "b" and "/a" gives ".", both inside;
  // "/c" gives "../c", outside. An empty result means that the paths share no root.
  const auto inside = [](const std::filesystem::path& path, const std::filesystem::path& base) {
    const auto relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
  };
  const std::filesystem::path data = data_folder_.lexically_normal();
  // inside(data, folder) asks whether the chosen folder is above the data folder. One below it,
  // like the default, is allowed.
  if (folder == data || inside(data, folder)) {
    return std::unexpected(AppError::invalid_input(
        "The sync folder cannot be the data folder or hold it: the clipboard history would be "
        "shared too"));
  }
  if (inside(folder, data / "notes")) {
    return std::unexpected(
        AppError::invalid_input("The sync folder cannot be inside the notes folder"));
  }
  if (auto made = create_folders(files_, folder); !made) {
    return std::unexpected(AppError::invalid_input("Cannot use " + shown(folder) +
                                                   " as the sync folder: " + made.error()));
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return std::unexpected(AppError::invalid_input("Cannot use " + shown(folder) +
                                                   " as the sync folder: it is not a folder"));
  }

  {
    // Both locks are held to the end of the switch, so no command records a change between the
    // snapshot and the move, and no round reads the old folder into the new state.
    auto inbox_guard = inbox_->lock();
    if (!inbox_guard) return std::unexpected(AppError::internal("Sync mutex poisoned"));
    auto ledger_guard = ledger_->lock();
    if (!ledger_guard) return std::unexpected(AppError::internal("Sync mutex poisoned"));
    Inbox& inbox = **inbox_guard;
    Ledger& ledger = **ledger_guard;
    const std::filesystem::path old_folder = ledger.folder;
    const bool was_active = ledger.active;
    if (!was_active) {
      // Nothing was recorded while the old folder could not be used: the
      // list as it is now goes into the plan first.
      std::vector<Task> listed;
      for (const SharedTask& task : ledger.baseline) listed.push_back(*task);
      // The deltas are worked out in full before the loop starts changing the plan they came from.
      // While inactive there is no separate record of what was known, so the plan is passed for
      // both views.
      for (const TaskDelta& delta : reconcile_with_store(listed, ledger.plan, ledger.plan)) {
        ledger.plan.apply(stamped(ledger, delta));
      }
    }
    // Set before the writes, because the path functions of the ledger start from it.
    ledger.folder = folder;
    // This computer's whole plan goes there first, so nothing it knows is
    // left behind in the old folder.
    std::string failure;
    if (auto made = create_folders(files_, ledger.own_folder()); !made) {
      failure = made.error();
    } else if (auto record = write_device_record(files_, ledger); !record) {
      failure = record.error();
    } else if (auto written = write_snapshot_and_new_log(files_, ledger,
                                                         snapshot_lines(ledger, clock_.now_ms()));
               !written) {
      failure = written.error();
    }
    SyncIdentity identity = ledger.identity;
    identity.folder = chose_default ? std::nullopt : std::optional(folder);
    if (failure.empty()) {
      // Saved last: if the program stops before this, the next start opens the old folder, whose
      // files still stand.
      if (auto saved = save_sync_identity(files_, data_folder_ / kIdentityFileName, identity);
          !saved) {
        failure = "cannot write " + shown(data_folder_ / kIdentityFileName) + ": " + saved.error();
      }
    }
    if (!failure.empty()) {
      ledger.folder = old_folder;
      ledger.active = was_active;
      return std::unexpected(AppError::invalid_input("Cannot use " + shown(folder) +
                                                     " as the sync folder: " + failure));
    }
    ledger.identity = identity;
    // A service that started with an unusable folder begins to record changes here.
    ledger.active = true;
    ledger.problem.reset();
    // Everything is read anew from the new folder.
    if (inbox.root_watch) inbox.retired.push_back(std::move(inbox.root_watch));
    for (auto& [id, device] : inbox.devices) {
      if (device.watch) inbox.retired.push_back(std::move(device.watch));
    }
    // Drops the readers and stamps, so each file in the new folder counts as unseen. What the old
    // folder brought stays in the plan.
    inbox.devices.clear();
    inbox.folder = folder;
    inbox.rescan_root = true;
    if (inbox.watcher != nullptr) {
      if (auto root = inbox.watcher->watch(folder, [this] { this->wake(); })) {
        inbox.root_watch = std::move(*root);
      }
    }
  }
  // Both locks are released by now, which status() needs because it takes them itself.
  wake();
  return status();
}

std::expected<Json, AppError> SyncService::rename_device(const std::string& name) {
  const std::optional<std::string> cleaned = cleaned_device_name(name);
  if (!cleaned) {
    return std::unexpected(AppError::invalid_input("The computer's name cannot be empty"));
  }
  {
    auto locked = ledger_->lock();
    if (!locked) return std::unexpected(AppError::internal("Sync mutex poisoned"));
    Ledger& ledger = **locked;
    // Changed as a copy, so a failed save leaves the old name in use.
    SyncIdentity identity = ledger.identity;
    identity.device_name = *cleaned;
    if (auto saved = save_sync_identity(files_, data_folder_ / kIdentityFileName, identity);
        !saved) {
      return std::unexpected(
          AppError::storage("Failed to save the sync settings: " + saved.error()));
    }
    ledger.identity = identity;
    if (ledger.active) {
      // A failure here does not undo the rename, since the identity file has the new name already.
      // It shows as the problem in status(), and open() writes the record again at the next start.
      if (auto record = write_device_record(files_, ledger); !record) {
        ledger.problem = record.error();
      }
    }
  }
  return status();
}

}  // namespace vyn
