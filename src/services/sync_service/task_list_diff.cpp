/*
 * Turns two versions of a task list into the deltas that lead from the first to the second. A walk
 * in step handles lists whose ids line up, and the rest falls back to matching by id. Both share
 * compare, which adds a delta only when some field differs. Tasks are shared pointers, so an equal
 * pointer counts as unchanged without its fields being read.
 */
#include "services/sync_service/task_list_diff.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vyn {
namespace {

void compare(const Task& old_task, const Task& new_task, std::vector<TaskDelta>& deltas) {
  const TaskFields changed = changed_fields(old_task, new_task);
  if (changed.any()) deltas.push_back(TaskDelta{DayChange::Kind::Set, new_task, changed});
}

// The general case: tasks matched by id.
std::vector<TaskDelta> diff_by_id(const SharedTasks& before, const SharedTasks& after) {
  // The keys are views into ids owned by the two lists, which must outlive these containers. With
  // a repeated id, emplace keeps the first task.
  std::unordered_map<std::string_view, const Task*> old_by_id;
  old_by_id.reserve(before.size());
  for (const SharedTask& task : before) old_by_id.emplace(task->id, task.get());
  std::unordered_set<std::string_view> seen;
  seen.reserve(after.size());
  std::vector<TaskDelta> deltas;
  for (const SharedTask& task : after) {
    if (!seen.insert(task->id).second) continue;
    const auto old = old_by_id.find(task->id);
    if (old == old_by_id.end()) {
      deltas.push_back(TaskDelta{DayChange::Kind::Create, *task, kAllTaskFields});
    } else if (old->second != task.get()) {
      compare(*old->second, *task, deltas);
    }
  }
  // Deletions follow all creates and sets, one per id, and carry only the id: [A, B, C] to [A, C,
  // D] gives Create D, then Delete B.
  std::unordered_set<std::string_view> deleted;
  for (const SharedTask& task : before) {
    if (seen.contains(task->id) || !deleted.insert(task->id).second) continue;
    TaskDelta deletion{DayChange::Kind::Delete, Task{}, {}};
    deletion.values.id = task->id;
    deltas.push_back(std::move(deletion));
  }
  return deltas;
}

}  // namespace

std::vector<TaskDelta> diff_task_lists(const SharedTasks& before, const SharedTasks& after) {
  // The usual change: one task edited in place, or one added at the end.
  // Walked in step; anything else (a task removed, moved or repeated) is
  // matched by id.
  if (after.size() == before.size() || after.size() == before.size() + 1) {
    // Local to this branch, so edits gathered before the walk falls out of step are dropped and
    // not reported twice.
    std::vector<TaskDelta> deltas;
    bool in_step = true;
    for (size_t k = 0; k < before.size() && in_step; ++k) {
      if (before[k] == after[k]) continue;
      if (before[k]->id != after[k]->id) {
        in_step = false;
      } else {
        compare(*before[k], *after[k], deltas);
      }
    }
    if (in_step && after.size() == before.size()) return deltas;
    if (in_step) {
      const SharedTask& added = after.back();
      bool known = false;
      // A last entry repeating an earlier id is no creation; diff_by_id then skips the repeat
      // through seen.
      for (const SharedTask& task : before) known = known || task->id == added->id;
      if (!known) {
        deltas.push_back(TaskDelta{DayChange::Kind::Create, *added, kAllTaskFields});
        return deltas;
      }
    }
  }
  return diff_by_id(before, after);
}

}  // namespace vyn
