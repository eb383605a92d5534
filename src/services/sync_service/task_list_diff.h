// The changes between two versions of the task list, field by field: what
// this computer writes to its change log after each save of the list.
// Pure functions; thread-safe.
#pragma once

#include <vector>

#include "services/sync_service/day_change.h"
#include "storage/task_list_text.h"

namespace vyn {

// A change without its stamp yet.
struct TaskDelta {
  DayChange::Kind kind = DayChange::Kind::Set;  // Create, Set or Delete
  Task values;                                  // Create: the task; Set: the task as it is now
  TaskFields fields;
  bool operator==(const TaskDelta&) const = default;
};

// What takes `before` to `after`, matching tasks by id (the first of an id
// counts): a task only `after` has is created, one only `before` has is
// deleted, one both have is set in the fields that differ. In the order of
// `after`, deletions last. Tasks shared by both lists are known equal
// without comparing them, so a change of one task in a long list costs a
// walk over the list, not a comparison of every task.
std::vector<TaskDelta> diff_task_lists(const SharedTasks& before, const SharedTasks& after);

}  // namespace vyn
