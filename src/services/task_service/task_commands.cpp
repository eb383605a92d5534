#include "services/task_service/task_commands.h"

#include "app/app_state.h"
#include "storage/store_serializer.h"

namespace vyn::task_commands {
namespace {

// Runs `change` on the task service under its lock and, when it succeeds,
// announces `event` with the task before answering it. The lock is held
// through the save and the events.
// The plan changed: the timer loop works out the next reminder again.
void wake_timer_loop(AppContext& context) {
  if (context.wake_timer_loop) context.wake_timer_loop();
}

template <typename Change>
CommandResult change_task(AppContext& context, std::string_view event, Change change) {
  CommandResult answer = [&]() -> CommandResult {
    auto tasks = context.state.tasks.lock();
    if (!tasks) return std::unexpected(poisoned::tasks());
    std::expected<Task, AppError> changed = change(**tasks);
    if (!changed) return std::unexpected(changed.error());
    (*tasks)->announce(event, *changed);
    return CompactJson::from_text(task_json_text(*changed));
  }();
  if (answer) wake_timer_loop(context);
  return answer;
}

std::string id_of(const Json& args) { return args.at("id").get<std::string>(); }

}  // namespace

CommandResult get_tasks(AppContext& context, const Json&) {
  auto tasks = context.state.tasks.lock();
  if (!tasks) return std::unexpected(poisoned::tasks());
  return CompactJson::from_text((*tasks)->list_json_text());
}

CommandResult get_task(AppContext& context, const Json& args) {
  auto tasks = context.state.tasks.lock();
  if (!tasks) return std::unexpected(poisoned::tasks());
  auto task = (*tasks)->find(id_of(args));
  if (!task) return std::unexpected(task.error());
  return to_json(*task);
}

CommandResult create_task(AppContext& context, const Json& args) {
  const CreateTaskInput input = CreateTaskInput::from_json(args.at("input"));
  return change_task(context, "task:created",
                     [&](TaskService& tasks) { return tasks.create(input); });
}

CommandResult update_task(AppContext& context, const Json& args) {
  const UpdateTaskInput input = UpdateTaskInput::from_json(args.at("input"));
  return change_task(context, "task:updated",
                     [&](TaskService& tasks) { return tasks.update(input); });
}

CommandResult delete_task(AppContext& context, const Json& args) {
  const std::string id = id_of(args);
  {
    // The timer is dealt with first, under its own lock alone: taking the
    // task service lock while holding the timer's could deadlock against
    // "complete_task", which takes them the other way round.
    auto timer = context.state.timer.lock();
    if (!timer) return std::unexpected(poisoned::timer());
    if ((*timer)->snapshot().active_task_id == id) {
      // The session loses its task: the timer goes back to idle. A failed
      // save is left for the next timer save.
      (void)(*timer)->reset();
      (*timer)->announce_state((*timer)->snapshot());
    }
  }
  return change_task(context, "task:deleted", [&](TaskService& tasks) { return tasks.remove(id); });
}

CommandResult complete_task(AppContext& context, const Json& args) {
  CommandResult answer = [&]() -> CommandResult {
    const std::string id = id_of(args);
    auto tasks = context.state.tasks.lock();
    if (!tasks) return std::unexpected(poisoned::tasks());
    auto completed = (*tasks)->complete(id);
    if (!completed) return std::unexpected(completed.error());
    {
      // The only path holding both service locks: task service lock first.
      auto timer = context.state.timer.lock();
      if (!timer) return std::unexpected(poisoned::timer());
      if ((*timer)->snapshot().active_task_id == id) {
        // The session on this task ends with it, quietly: no "timer:completed"
        // and no notice. A failed save is left for the next timer save.
        (void)(*timer)->complete();
        (*timer)->announce_state((*timer)->snapshot());
      }
    }
    (*tasks)->announce("task:completed", *completed);
    return CompactJson::from_text(task_json_text(*completed));
  }();
  if (answer) wake_timer_loop(context);
  return answer;
}

CommandResult restore_task(AppContext& context, const Json& args) {
  const std::string id = id_of(args);
  return change_task(context, "task:restored",
                     [&](TaskService& tasks) { return tasks.restore(id); });
}

}  // namespace vyn::task_commands
