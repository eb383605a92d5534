// What the tray icon shows of the focus session: "18:42 left · Write report"
// as its tooltip and title, the minutes beside the icon where the panel shows
// a label, and the session's menu items ("Pause" or "Resume", and "Stop").
// It changes when the session's state changes and once a minute while it
// counts down, never at every tick. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/tray.h"
#include "storage/records.h"

namespace vyn::tray {

// "18:42", "1:05:00" (hours only from one hour on).
std::string countdown_text(uint64_t seconds);

// What the icon shows for `state` (a snapshot): nothing while no session runs
// or is paused.
TrayStatus status_for(const TimerState& state);

// Decides when the icon must change.
class TrayCountdown {
 public:
  // The status to show for `snapshot`, or nullopt when the icon already
  // shows this state and minute.
  std::optional<TrayStatus> next(const TimerState& snapshot);

 private:
  struct Shown {
    TimerStatus status;
    std::optional<std::string> task_title;
    uint64_t minute;  // the whole minutes left, rounded up, while running
    bool operator==(const Shown&) const = default;
  };
  std::mutex mutex_;
  std::optional<Shown> shown_;  // guarded by mutex_
};

}  // namespace vyn::tray
