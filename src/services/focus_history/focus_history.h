// FocusHistory: the finished focus sessions, kept in "focus_sessions.json" in
// the data folder, oldest first.
//
// The file is one JSON object {"sessions": [...]}, two-space indented,
// replaced through a temporary file and a rename so a crash never leaves half
// a file. A file that exists but cannot be read or parsed is user data: it is
// copied aside ("focus_sessions.damaged-<ms>.json") before the first save
// replaces it, and no save happens while that copy cannot be made.
//
// The history stays small over years: a session is kept for kKeptDays days
// after it ended, and never more than kMaxSessions sessions (the newest).
// Both limits are applied whenever a session is recorded. Days here are
// spans of 24 hours: the history knows nothing of local time, which is the
// interface's business (it asks for sessions between two instants).
//
// Thread-safe. Its lock is innermost: the timer service records while holding
// its own lock, and nothing else is locked while holding the history's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/poisonable.h"
#include "error/app_error.h"
#include "platform/clock.h"
#include "services/focus_history/focus_session.h"

namespace vyn {

class FocusHistory {
 public:
  static constexpr uint64_t kKeptDays = 400;
  static constexpr size_t kMaxSessions = 10'000;
  static constexpr const char* kFileName = "focus_sessions.json";

  // Reads `file`. A missing or blank file is an empty history; a damaged one
  // gives an empty history, one line on `errors`, and is kept as described
  // above. Never fails and never writes; every later save goes through
  // `files`.
  static std::shared_ptr<FocusHistory> open(std::filesystem::path file, Clock& clock,
                                            std::ostream& errors = std::cerr,
                                            FileSystem& files = FileSystem::real());

  // Adds `session`, replacing a recorded one with the same start time and
  // task (so recording one session twice keeps one), drops what the limits
  // no longer keep and writes the file. Sends no event: every session ends
  // with a "timer:state_changed", which is the windows' cue to ask again. A
  // failed write is answered as a StorageError with the session kept in
  // memory for the next write.
  std::expected<void, AppError> record(const FocusSession& session);

  // Sessions that other computers recorded (brought by the sync folder):
  // each is added, or replaces the one recorded with the same start time and
  // task, and the limits applied, as record() does; the file is written when
  // that changed anything. Answers whether it did. Tells no listener.
  std::expected<bool, AppError> take_in(const std::vector<FocusSession>& sessions);

  // Called with each session record() adds, after the history lock is let
  // go (so the listener may take locks of its own). Set once at start-up,
  // before any session is recorded.
  void set_recorded_listener(std::function<void(const FocusSession&)> listener) {
    recorded_listener_ = std::move(listener);
  }

  // The sessions that started at or after `from` and before `to`, oldest
  // first.
  std::expected<std::vector<FocusSession>, AppError> between(uint64_t from, uint64_t to);

  // The file's text for these sessions.
  static std::string serialize(const std::vector<FocusSession>& sessions);
  // The sessions of a file's text; nullopt when it is not a history file.
  static std::optional<std::vector<FocusSession>> parse(std::string_view text);

  // Makes the lock unusable, as a holder that failed would. For tests.
  void poison_for_testing() { lock_.poison(); }

  struct Locked {
    std::vector<FocusSession> sessions;  // by start time, oldest first
    bool file_damaged = false;           // the file on disk must be kept aside
  };
  FocusHistory(std::filesystem::path file, Locked state, Clock& clock,
               FileSystem& files = FileSystem::real())
      : file_(std::move(file)), clock_(clock), files_(files), lock_(std::move(state)) {}

 private:
  std::expected<void, AppError> save_locked(Locked& locked);
  // Adds or replaces `session` in `sessions`; whether anything changed.
  static bool add_locked(std::vector<FocusSession>& sessions, const FocusSession& session);
  // Drops what the limits no longer keep; whether anything went.
  bool apply_limits_locked(std::vector<FocusSession>& sessions);

  // Constant after construction.
  const std::filesystem::path file_;
  Clock& clock_;
  FileSystem& files_;
  std::function<void(const FocusSession&)> recorded_listener_;
  // Guarded by the history lock.
  Poisonable<Locked> lock_;
};

}  // namespace vyn
