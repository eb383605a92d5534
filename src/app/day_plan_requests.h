// DayPlanRequests: work for the timer loop's thread handed over by those that
// must not do it themselves: the answers to reminder notices and the tray's
// session items (heard on the event-loop thread, which never waits for a
// service lock), and the session-end command of a session the timer ended
// (noticed under the timer service lock). Each push wakes the loop, which
// takes everything queued at its next tick.
//
// Thread-safe; its own lock is held only to add or take requests.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vyn {

struct DayPlanRequest {
  enum class Kind {
    StartFocus,      // a reminder's "Start focus": task_id
    Snooze,          // a reminder's "Snooze 10 min": task_id, day
    ShowMainWindow,  // a click on a notice
    PauseTimer,      // the tray's "Pause"
    ResumeTimer,     // the tray's "Resume"
    StopTimer,       // the tray's "Stop"
    SessionEnded,    // run the session-end command: task_id, title, outcome, focused_secs
  };
  Kind kind;
  std::string task_id;
  std::string day;
  std::string title;
  std::string outcome;
  uint64_t focused_secs = 0;
};

class DayPlanRequests {
 public:
  // Set once at start-up, before any push; empty when no loop runs (tests
  // tick by hand).
  void set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }

  void push(DayPlanRequest request) {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      queued_.push_back(std::move(request));
      wake = wake_;
    }
    if (wake) wake();
  }

  // Everything queued, oldest first.
  std::vector<DayPlanRequest> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(queued_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<DayPlanRequest> queued_;  // guarded by mutex_
  std::function<void()> wake_;          // guarded by mutex_
};

}  // namespace vyn
