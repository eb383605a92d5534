// What follows the end of a focus session, once the timer is completed and
// its lock released: the session's task is completed, the notice shown and
// the end announced. Shared by "complete_timer" and the tick loop.
//
// Runs without the timer service lock (it takes the task service lock, which
// must never be taken while holding the timer's).
#pragma once

#include <expected>

#include "error/app_error.h"
#include "storage/records.h"

namespace vyn {

class AppContext;

// What to do when the task service lock turns out to be unusable.
enum class OnUnusableTaskLock {
  Fail,  // answer "Task service mutex poisoned" at once, announce nothing more
  Skip,  // leave the task alone; the notice and the timer events still follow
};

// `completed` is the completed timer state. Emits "task:completed" and
// "tasks:changed" when the session's task could be completed, shows the
// notice when the session has a task title, then emits "timer:completed" and
// "timer:state_changed".
std::expected<void, AppError> finish_session(AppContext& context, const TimerState& completed,
                                             OnUnusableTaskLock on_unusable);

}  // namespace vyn
