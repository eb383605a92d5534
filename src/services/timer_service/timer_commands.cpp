#include "services/timer_service/timer_commands.h"

#include "app/app_state.h"
#include "services/timer_service/session_end.h"

namespace vyn::timer_commands {
namespace {

// The timer changed: the loop, resting while no session ran, counts a
// running one down from its first half second, and the tray's countdown and
// the reminders (none for the task in focus) follow.
void wake_timer_loop(AppContext& context) {
  if (context.wake_timer_loop) context.wake_timer_loop();
}

// Runs `change` on the timer under its lock and, when it succeeds, announces
// `event` and "timer:state_changed" with the new state before answering it.
template <typename Change>
CommandResult change_timer(AppContext& context, std::string_view event, Change change) {
  CommandResult answer = [&]() -> CommandResult {
    auto timer = context.state.timer.lock();
    if (!timer) return std::unexpected(poisoned::timer());
    std::expected<TimerState, AppError> changed = change(**timer);
    if (!changed) return std::unexpected(changed.error());
    (*timer)->announce(event, *changed);
    return to_json(*changed);
  }();
  if (answer) wake_timer_loop(context);
  return answer;
}

}  // namespace

CommandResult start_timer(AppContext& context, const Json& args) {
  const StartTimerInput input = StartTimerInput::from_json(args.at("input"));
  Task task;
  {
    // The task service lock is released before the timer's is taken.
    auto tasks = context.state.tasks.lock();
    if (!tasks) return std::unexpected(poisoned::tasks());
    auto found = (*tasks)->find(input.task_id);
    if (!found) return std::unexpected(found.error());
    task = std::move(*found);
    if (task.status == TaskStatus::Pending) {
      // A failed save of the task is left for the next task save.
      (void)(*tasks)->mark_in_progress(task.id);
      (*tasks)->announce_list();
    }
  }
  return change_timer(context, "timer:started",
                      [&](TimerService& timer) { return timer.start(task, input.duration); });
}

CommandResult pause_timer(AppContext& context, const Json&) {
  return change_timer(context, "timer:paused", [](TimerService& timer) { return timer.pause(); });
}

CommandResult resume_timer(AppContext& context, const Json&) {
  return change_timer(context, "timer:resumed", [](TimerService& timer) { return timer.resume(); });
}

CommandResult stop_timer(AppContext& context, const Json&) {
  return change_timer(context, "timer:stopped", [](TimerService& timer) { return timer.reset(); });
}

CommandResult complete_timer(AppContext& context, const Json&) {
  TimerState completed;
  {
    auto timer = context.state.timer.lock();
    if (!timer) return std::unexpected(poisoned::timer());
    auto changed = (*timer)->complete();
    if (!changed) return std::unexpected(changed.error());
    completed = std::move(*changed);
  }
  // The timer service lock is released before the task service lock is taken.
  wake_timer_loop(context);
  if (auto finished = finish_session(context, completed, OnUnusableTaskLock::Fail); !finished) {
    return std::unexpected(finished.error());
  }
  return to_json(completed);
}

CommandResult get_timer_state(AppContext& context, const Json&) {
  auto timer = context.state.timer.lock();
  if (!timer) return std::unexpected(poisoned::timer());
  return to_json((*timer)->snapshot());
}

CommandResult get_active_task(AppContext& context, const Json&) {
  std::optional<std::string> active_task_id;
  {
    auto timer = context.state.timer.lock();
    if (!timer) return std::unexpected(poisoned::timer());
    active_task_id = (*timer)->snapshot().active_task_id;
  }
  if (!active_task_id) return Json(nullptr);
  auto tasks = context.state.tasks.lock();
  if (!tasks) return std::unexpected(poisoned::tasks());
  auto task = (*tasks)->find(*active_task_id);
  return task ? to_json(*task) : Json(nullptr);
}

}  // namespace vyn::timer_commands
