// FocusSession: one finished focus session as the focus history keeps it, and
// how a timer state that is ending becomes one. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "storage/records.h"

namespace vyn {

// How a session ended: its countdown reached zero or the user completed it,
// or it was stopped (or replaced, or its task deleted) before that.
enum class FocusOutcome { Completed, Stopped };

struct FocusSession {
  std::optional<std::string> task_id;
  std::optional<std::string> task_title;  // as it was when the session started
  uint64_t start_time = 0;                // ms since the epoch
  uint64_t end_time = 0;                  // ms since the epoch
  uint64_t focused_secs = 0;              // time counted down, pauses excluded
  FocusOutcome outcome = FocusOutcome::Completed;
  bool operator==(const FocusSession&) const = default;
};

std::string_view to_string(FocusOutcome outcome);

// Keys in this order: "taskId", "taskTitle", "startTime", "endTime",
// "focusedSecs", "outcome".
Json to_json(const FocusSession& session);

// nullopt when `json` is not a session record. Keys the record does not
// define are ignored; "taskId" and "taskTitle" may be null.
std::optional<FocusSession> focus_session_from_json(const Json& json);

// The session a timer in state `stored` ends at `now`, when the timer is
// stopped, completed or replaced then; nullopt when no session is running or
// paused, or when not a whole second was focused. A session whose countdown
// had already reached zero ends at its end time and counts as completed,
// whatever `outcome` says.
std::optional<FocusSession> session_ending(const TimerState& stored, uint64_t now,
                                           FocusOutcome outcome);

}  // namespace vyn
