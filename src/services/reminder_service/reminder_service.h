// ReminderService: which reminders of the day plan are due, and the memory of
// those already handled, kept in "reminders.json" in the data folder so that
// a task is reminded of once per day, also across restarts.
//
// Each check sweeps time forward from the previous one: a reminder is due when
// its time falls after the previous check and not after now. So a task given
// a time that has already passed is not reminded of, and neither are times
// that pass while reminders are off. A reminder found more than 30 minutes
// after its time can only have been missed while the computer was off or
// asleep (the loop otherwise checks at the very time): such reminders are not
// shown one by one but counted in one summary notice. The first check after
// start-up looks at the whole of today.
//
// Lives behind its own lock in AppState; not thread-safe on its own. The lock
// is never held together with another service lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "platform/notifier.h"
#include "storage/task_list_text.h"

namespace vyn {

// The keys of a reminder's buttons.
inline constexpr std::string_view kStartFocusAction = "start_focus";
inline constexpr std::string_view kSnoozeAction = "snooze";

// A reminder to show: the notice and the occurrence its answers refer to.
struct ReminderNotice {
  std::string task_id;
  std::string day;  // YYYY-MM-DD, the day the task is planned for
  Notice notice;
};

class ReminderService {
 public:
  inline static constexpr const char* kFileName = "reminders.json";
  // How long "Snooze 10 min" puts a reminder off.
  static constexpr uint64_t kSnoozeMs = 10 * 60'000;
  // A reminder found later than this after its time was missed while away.
  static constexpr uint64_t kMissedAfterMs = 30 * 60'000;

  // Reads the memory; a missing file is an empty memory. A file that cannot be
  // read or parsed is reported as one line on `errors`, copied aside before
  // the first save, and read as empty. Every save goes through `files`.
  // Never fails.
  static ReminderService open(const std::filesystem::path& file, std::ostream& errors = std::cerr,
                              FileSystem& files = FileSystem::real());

  // What a check looks at, gathered by the caller under the other services'
  // locks.
  struct Plan {
    SharedTasks tasks;
    std::optional<std::string> task_in_focus;  // the running or paused session's task
    bool enabled = true;
    uint64_t lead_minutes = 0;
  };
  struct Check {
    std::vector<ReminderNotice> reminders;  // to show now, in time order
    std::optional<Notice> summary;          // the reminders missed while away
    std::optional<uint64_t> next_due;       // when the next one falls due, if any
  };

  // The reminders due at `now`. Completed tasks and the task in focus are
  // passed over (and count as handled). Everything found is remembered and
  // saved before this returns; a failed save is one line on the errors
  // stream, and the memory stays right for this run.
  Check check(uint64_t now, const Plan& plan);

  // "Snooze 10 min": the reminder of `task_id` on `day` comes again
  // kSnoozeMs after `now`. Saved like check().
  void snooze(const std::string& task_id, const std::string& day, uint64_t now);

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Snooze {
    std::string task_id;
    std::string day;
    uint64_t until = 0;
  };

  // What opening found in the file: reminders to use, or damage to keep
  // aside before the first save.
  enum class FileFound { Usable, Damaged };
  ReminderService(std::filesystem::path file, FileFound found, std::ostream& errors,
                  FileSystem& files)
      : file_(std::move(file)),
        file_damaged_(found == FileFound::Damaged),
        errors_(&errors),
        files_(&files) {}

  bool handled(const std::string& task_id, const std::string& day) const;
  void save();

  std::filesystem::path file_;
  // Day (YYYY-MM-DD) → the tasks whose reminder on that day was handled.
  std::map<std::string, std::set<std::string>> handled_;
  std::vector<Snooze> snoozed_;
  // The time up to which reminders were looked at; none before the first check.
  std::optional<uint64_t> swept_until_;
  bool file_damaged_;
  std::ostream* errors_;
  FileSystem* files_;
};

// The notice for a reminder of `task` planned at `starts` (ms), shown at
// `now`: "Starting now: <title>" from its time on, "Starting in 5 minutes:
// <title>" before; the body gives the time and the session's length.
Notice reminder_notice(const Task& task, int time_of_day, uint64_t starts, uint64_t now);
// "3 tasks were planned while you were away", with their times and titles.
Notice missed_summary_notice(const std::vector<std::pair<int, std::string>>& times_and_titles);
// "25 min", "1 h 30 min", "45 s".
std::string duration_text(uint64_t seconds);

}  // namespace vyn
