/*
 * Carries out one pass of the timer loop. Queued requests run first, through the command table or
 * straight on a service, then the timer ticks, and a snapshot of the session feeds both the tray
 * and the reminder check. The check's notices are shown last, and their answers come back as new
 * requests for a later tick. day_plan_tick takes the service locks one after another, not nested,
 * and copies out what later steps need.
 */
#include "app/day_plan_tick.h"

#include <memory>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "services/session_hook/session_hook.h"
#include "services/timer_service/tick_loop.h"

namespace vyn {
namespace {

std::string error_text(const DispatchOutcome& outcome) {
  return error_display_text(outcome.value.tree());
}

// Runs a command through the command table, as a window would.
DispatchOutcome run(AppContext& context, std::string_view name, const Json& args = Json::object()) {
  return Dispatcher(context).dispatch(name, args);
}

void handle(AppContext& context, const DayPlanRequest& request) {
  using Kind = DayPlanRequest::Kind;
  std::ostream& warnings = *context.warnings;
  switch (request.kind) {
    case Kind::StartFocus: {
      // What the focus card's Start sends: the task's own length.
      const Json input = {{"taskId", request.task_id}, {"duration", nullptr}};
      const DispatchOutcome started = run(context, "start_timer", {{"input", input}});
      if (started.kind != DispatchOutcome::Kind::Ok) {
        warnings << "[vyn Reminder Warning] Could not start the focus session: "
                 << error_text(started) << '\n'
                 << std::flush;
      }
      return;
    }
    case Kind::Snooze:
      // The guard lives to the end of the if, so the snooze runs under the reminders lock; when
      // the lock cannot be had, the request is dropped.
      if (auto reminders = context.state.reminders.lock()) {
        (*reminders)->snooze(request.task_id, request.day, context.platform.clock.now_ms());
      }
      return;
    case Kind::ShowMainWindow:
      (void)run(context, "show_main_window");
      return;
    // The tray's items act on whatever the session is by now; one that no
    // longer applies (a pause after the session ended) does nothing.
    case Kind::PauseTimer:
      (void)run(context, "pause_timer");
      return;
    case Kind::ResumeTimer:
      (void)run(context, "resume_timer");
      return;
    case Kind::StopTimer:
      (void)run(context, "stop_timer");
      return;
    case Kind::SessionEnded: {
      // Copied out so that the settings lock is released before the command runs.
      std::string command;
      if (auto settings = context.state.settings.lock()) {
        command = (*settings)->settings().session_end_command;
      }
      run_session_end_command(
          context.platform.programs, command,
          {request.task_id, request.title, request.outcome, request.focused_secs}, warnings);
      return;
    }
  }
}

// Shows `notice`; its answers come back to the loop through the requests.
void show(AppContext& context, const Notice& notice, const std::string& task_id,
          const std::string& day) {
  // Held weakly, because an answer may arrive after the app state is gone; the callback then finds
  // no queue and does nothing. The ids are captured as copies, since the references may not
  // outlive this call.
  std::weak_ptr<DayPlanRequests> requests = context.state.day_plan_requests;
  auto answered = [requests, task_id, day](std::string_view key) {
    auto queue = requests.lock();
    if (!queue) return;
    using Kind = DayPlanRequest::Kind;
    // A summary is shown with an empty task_id, so its action keys are ignored and just a click on
    // it is answered.
    if (key == kStartFocusAction && !task_id.empty()) {
      queue->push({Kind::StartFocus, task_id, day});
    } else if (key == kSnoozeAction && !task_id.empty()) {
      queue->push({Kind::Snooze, task_id, day});
    } else if (key == kNoticeClicked) {
      queue->push({Kind::ShowMainWindow});
    }
  };
  if (auto shown = context.platform.notifier.notify_with_actions(notice, std::move(answered));
      !shown) {
    *context.warnings << "[vyn Notification Error] Failed to show notification: " << shown.error()
                      << '\n'
                      << std::flush;
  }
}

}  // namespace

DayPlanPace day_plan_tick(AppContext& context) {
  // take() empties the queue in one go, so a request pushed while these are handled waits for the
  // next tick.
  for (const DayPlanRequest& request : context.state.day_plan_requests->take()) {
    handle(context, request);
  }

  DayPlanPace pace;
  pace.counting = timer_tick(context);

  // The session as the tray and the reminders see it.
  std::optional<TimerState> timer_state;
  // The lock ends with this statement and the copy lives on; without a copy, this tick skips the
  // tray and names no task in focus.
  if (auto timer = context.state.timer.lock()) timer_state = (*timer)->snapshot();
  if (timer_state) {
    if (auto status = context.state.tray_countdown.next(*timer_state)) {
      context.platform.tray.show_status(*status);
    }
  }

  ReminderService::Plan plan;
  {
    auto settings = context.state.settings.lock();
    // Returning early still reports counting, so a running session keeps its pace, but leaves
    // next_due empty.
    if (!settings) return pace;
    plan.enabled = (*settings)->settings().reminders;
    plan.lead_minutes = (*settings)->settings().reminder_lead_minutes;
  }
  {
    auto tasks = context.state.tasks.lock();
    if (!tasks) return pace;
    plan.tasks = (*tasks)->tasks();
  }
  if (timer_state &&
      (timer_state->status == TimerStatus::Running || timer_state->status == TimerStatus::Paused)) {
    plan.task_in_focus = timer_state->active_task_id;
  }
  ReminderService::Check due;
  {
    auto reminders = context.state.reminders.lock();
    if (!reminders) return pace;
    due = (*reminders)->check(context.platform.clock.now_ms(), plan);
  }
  // Notices go out with no lock held.
  if (due.summary) show(context, *due.summary, {}, {});
  for (const ReminderNotice& reminder : due.reminders) {
    show(context, reminder.notice, reminder.task_id, reminder.day);
  }
  pace.next_due = due.next_due;
  return pace;
}

}  // namespace vyn
