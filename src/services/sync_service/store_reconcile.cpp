#include "services/sync_service/store_reconcile.h"

#include <set>
#include <string_view>
#include <unordered_set>

namespace vyn {

std::vector<TaskDelta> reconcile_with_store(const std::vector<Task>& stored,
                                            const DayPlanMerge& known, const DayPlanMerge& plan) {
  std::vector<TaskDelta> deltas;
  std::unordered_set<std::string_view> in_store;
  for (const Task& task : stored) {
    if (!in_store.insert(task.id).second) continue;
    const DayPlanMerge::TaskState* merged = plan.find(task.id);
    if (merged == nullptr || !merged->created) {
      deltas.push_back(TaskDelta{DayChange::Kind::Create, task, kAllTaskFields});
      continue;
    }
    const DayPlanMerge::TaskState* old = known.find(task.id);
    const TaskFields differing = changed_fields(merged->values, task);
    TaskFields fields;
    for (size_t k = 0; k < kTaskFieldCount; ++k) {
      fields[k] = differing[k] && old != nullptr && old->set_by[k] == merged->set_by[k];
    }
    // Deleted by the last word this computer knew of, yet in the store: it
    // was put back after that (by an older vyn, or the log missed it).
    const bool revived = !merged->alive && old != nullptr && old->liveness == merged->liveness;
    if (fields.any() || revived) deltas.push_back(TaskDelta{DayChange::Kind::Set, task, fields});
  }
  // Live in the plan, gone from the store although nothing new came for it:
  // removed here after this computer's files were written.
  std::vector<Task> listed = plan.tasks();
  for (const Task& task : listed) {
    if (in_store.contains(task.id)) continue;
    const DayPlanMerge::TaskState* merged = plan.find(task.id);
    const DayPlanMerge::TaskState* old = known.find(task.id);
    if (old == nullptr || old->liveness != merged->liveness || old->created != merged->created) {
      continue;
    }
    TaskDelta deletion{DayChange::Kind::Delete, Task{}, {}};
    deletion.values.id = task.id;
    deltas.push_back(std::move(deletion));
  }
  return deltas;
}

std::vector<FocusSession> sessions_missing_from(const std::vector<FocusSession>& history,
                                                const DayPlanMerge& plan) {
  std::set<std::pair<uint64_t, std::optional<std::string>>> in_plan;
  for (const auto& [id, state] : plan.sessions()) {
    in_plan.emplace(state.session.start_time, state.session.task_id);
  }
  std::vector<FocusSession> missing;
  for (const FocusSession& session : history) {
    if (!in_plan.contains({session.start_time, session.task_id})) missing.push_back(session);
  }
  return missing;
}

}  // namespace vyn
