/*
 * Carries out the closing steps of a session in a fixed order: the task is completed and
 * announced, then the notice is shown, then the timer events go out.
 */
#include "services/timer_service/session_end.h"

#include "app/app_state.h"
#include "services/timer_service/completion_notice.h"

namespace vyn {

std::expected<void, AppError> finish_session(AppContext& context, const TimerState& completed,
                                             OnUnusableTaskLock on_unusable) {
  if (completed.active_task_id) {
    // Held only to the end of this block, so the notice and the timer events go out without the
    // task lock.
    auto tasks = context.state.tasks.lock();
    if (tasks) {
      // A task deleted meanwhile, or a failed save, costs only the task events.
      if (auto task = (*tasks)->complete(*completed.active_task_id)) {
        (*tasks)->announce("task:completed", *task);
      }
    } else if (on_unusable == OnUnusableTaskLock::Fail) {
      return std::unexpected(poisoned::tasks());
    }
  }
  if (completed.task_title)
    show_completion_notice(context.platform.notifier, *completed.task_title);
  announce_timer(context.platform.events, "timer:completed", completed);
  return {};
}

}  // namespace vyn
