// SettingsService: the user's settings, kept in "settings.json" in the data
// folder:
//   "history"              copied text is recorded in the clipboard history (on);
//   "sensitiveContent"     copied text that looks like a secret is not recorded (on);
//   "announceMinutes"      while the mini timer shows, screen readers hear the
//                          minutes left once a minute (on);
//   "reminders"            a task with a time gets a notice at that time (on);
//   "reminderLeadMinutes"  how long before the task's time: 0, 5, 10 or 15 (0);
//   "sessionEndCommand"    a program run when a focus session ends, as its
//                          words (see command_words.h); empty: none ("").
//
// The file is replaced through a temporary file and a rename, so a crash never
// leaves half a file. A file that exists but cannot be read or parsed is user
// data: it is copied aside before anything replaces it, and the defaults apply.
//
// Lives behind the settings lock in AppState; not thread-safe on its own. A
// change is saved and announced with "settings:changed" while the lock is held.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "common/file_system.h"
#include "common/json.h"
#include "error/app_error.h"
#include "platform/event_sink.h"

namespace vyn {

struct Settings {
  bool history = true;
  bool sensitive_content = true;
  bool announce_minutes = true;
  bool reminders = true;
  uint64_t reminder_lead_minutes = 0;
  std::string session_end_command;

  bool operator==(const Settings&) const = default;
};

// The lead times a reminder can have, in minutes.
inline constexpr uint64_t kReminderLeadChoices[] = {0, 5, 10, 15};
// The longest session-end command kept.
inline constexpr size_t kMaxSessionEndCommandBytes = 4096;

// {"history", "sensitiveContent", "announceMinutes", "reminders",
// "reminderLeadMinutes", "sessionEndCommand"}: the file, the answers and the
// event.
Json to_json(const Settings& settings);
// Reads the object form. Keys it does not hold keep their defaults; other keys
// are ignored. Fails with a description when `json` is not an object or a
// known key has the wrong type or a value no window could have set.
std::expected<Settings, std::string> settings_from_json(const Json& json);

// A change asked for by a window: the settings it names, the others as they are.
struct SettingsChange {
  std::optional<bool> history;
  std::optional<bool> sensitive_content;
  std::optional<bool> announce_minutes;
  std::optional<bool> reminders;
  std::optional<uint64_t> reminder_lead_minutes;
  std::optional<std::string> session_end_command;
};

class SettingsService {
 public:
  inline static constexpr const char* kChangedEvent = "settings:changed";

  // Reads the settings file; a missing file gives the defaults. A file that
  // cannot be read or parsed is reported as one line on `errors`, copied
  // aside and replaced by the defaults (when the copy cannot be made, the file
  // stays as it is and the first save tries again). Never fails.
  // Every save goes through `files`.
  static SettingsService open(const std::filesystem::path& file, EventSink& events,
                              std::ostream& errors = std::cerr,
                              FileSystem& files = FileSystem::real());

  const std::filesystem::path& file() const { return file_; }
  const Settings& settings() const { return settings_; }
  // How many times "history" has been switched since start-up. A watcher that
  // sees this number move knows recording was paused in between, even when
  // the pause was too short for it to see.
  uint64_t history_switches() const { return history_switches_; }

  // Applies `change`. When it changes anything: saves, then emits
  // "settings:changed" with the new settings. A setting that cannot be saved
  // is not applied either (memory, windows and the next start agree): the
  // change is undone and the save's StorageError returned. A lead time that
  // is not one of kReminderLeadChoices, or a session-end command that is too
  // long or whose quotes do not close, fails with InvalidInput and changes
  // nothing. Answers the settings in force.
  std::expected<Settings, AppError> update(const SettingsChange& change);

 private:
  // What start-up found in the file: settings to use, or damage to keep
  // aside before the first save.
  enum class FileFound { Usable, Damaged };
  SettingsService(std::filesystem::path file, Settings settings, FileFound found, EventSink& events,
                  FileSystem& files);

  std::expected<void, AppError> save(const Settings& settings);

  std::filesystem::path file_;
  Settings settings_;
  uint64_t history_switches_ = 0;
  // The file on disk could not be read or parsed and is not yet copied aside.
  bool file_damaged_;
  EventSink* events_;
  FileSystem* files_;
};

}  // namespace vyn
