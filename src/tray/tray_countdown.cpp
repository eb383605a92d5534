/*
 * Turns a timer snapshot into the tray icon's text, label and session menu items, and filters out
 * snapshots that would change nothing visible. TrayCountdown::next reduces each snapshot to a
 * small key and compares it with the last one under the mutex. Only when the key differs does
 * status_for build the full status.
 */
#include "tray/tray_countdown.h"

namespace vyn::tray {
namespace {

// Holds for 0 to 99 only, where value / 10 is a single digit; the callers pass remainders of 60.
std::string two_digits(uint64_t value) {
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

bool in_session(const TimerState& state) {
  return state.status == TimerStatus::Running || state.status == TimerStatus::Paused;
}

}  // namespace

std::string countdown_text(uint64_t seconds) {
  const uint64_t hours = seconds / 3600;
  const uint64_t minutes = seconds / 60 % 60;
  if (hours > 0)
    return std::to_string(hours) + ':' + two_digits(minutes) + ':' + two_digits(seconds % 60);
  return std::to_string(minutes) + ':' + two_digits(seconds % 60);
}

TrayStatus status_for(const TimerState& state) {
  TrayStatus status;
  if (!in_session(state)) return status;
  const bool paused = state.status == TimerStatus::Paused;
  status.text = (paused ? "Paused · " : "") + countdown_text(state.remaining_secs) + " left";
  if (state.task_title && !state.task_title->empty()) status.text += " · " + *state.task_title;
  // Rounds up: 18:42 is 1122 seconds, (1122 + 59) / 60 = 19, and the last second still reads 1m.
  const uint64_t minutes = (state.remaining_secs + 59) / 60;
  status.label = (paused ? "⏸ " : "") + std::to_string(minutes) + "m";
  status.session_items = {
      paused ? TrayMenuItem{"resume_timer", "Resume"} : TrayMenuItem{"pause_timer", "Pause"},
      TrayMenuItem{"stop_timer", "Stop"}};
  return status;
}

std::optional<TrayStatus> TrayCountdown::next(const TimerState& snapshot) {
  // Every state outside a session folds into Idle with no title and minute 0, so moving between
  // such states is no change.
  const TimerStatus status = in_session(snapshot) ? snapshot.status : TimerStatus::Idle;
  const Shown now{status, status == TimerStatus::Idle ? std::nullopt : snapshot.task_title,
                  status == TimerStatus::Running ? (snapshot.remaining_secs + 59) / 60 : 0};
  std::lock_guard lock(mutex_);
  if (shown_ == now) return std::nullopt;
  // Nothing to take away before anything was shown.
  if (!shown_ && status == TimerStatus::Idle) {
    shown_ = now;
    return std::nullopt;
  }
  shown_ = now;
  return status_for(snapshot);
}

}  // namespace vyn::tray
