#include "services/sync_service/sync_tick.h"

#include "app/app_state.h"

namespace vyn {
namespace {

// The merged list replaces the shown one. The session running here keeps
// going unless its task was deleted elsewhere: then the timer goes back to
// idle, as when the task is deleted here. Either way the timer loop ticks
// again, as after a command that changes the plan: a task made or moved
// elsewhere may have a reminder due before the moment the loop rests until.
void show_merged_tasks(AppContext& context, SyncService& sync) {
  {
    auto tasks = context.state.tasks.lock();
    if (!tasks) return;
    SharedTasks merged = sync.merged_tasks((*tasks)->shared_tasks());
    auto taken = (*tasks)->take_merged(std::move(merged));
    // A failed save keeps the list in memory; the windows see it all the same.
    if (taken && !*taken) return;
    {
      auto timer = context.state.timer.lock();
      if (timer) {
        const std::optional<std::string> active = (*timer)->snapshot().active_task_id;
        if (active && !(*tasks)->find(*active)) {
          (void)(*timer)->reset();
          (*timer)->announce_state((*timer)->snapshot());
        }
      }
    }
    (*tasks)->announce_list();
  }
  if (context.wake_timer_loop) context.wake_timer_loop();
}

}  // namespace

bool sync_tick(AppContext& context) {
  const std::shared_ptr<SyncService>& sync = context.state.sync;
  if (!sync) return false;
  const SyncService::Intake intake = sync->take_in();
  if (intake.tasks) show_merged_tasks(context, *sync);
  if (intake.sessions && context.state.focus_history) {
    auto taken = context.state.focus_history->take_in(sync->sessions());
    if (taken && *taken) context.platform.events.emit("focus_history:changed", Json::object());
  }
  if (intake.devices) context.platform.events.emit(SyncService::kChangedEvent, sync->status());
  return sync->upkeep();
}

}  // namespace vyn
