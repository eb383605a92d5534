// Start-up: what the task list in "vyn_store.json" holds that the day plan's
// change files do not, turned into changes of this computer.
//
// The store is written after every change and this computer's change log
// right after it, so the store can be ahead of the log (the program stopped
// in between, or the log could not be written), and before the first start
// with the sync folder every task is only in the store. Both are told apart
// from what only the other computers' files brought while the program was
// not running by `known`, the plan as this computer's own files make it
// (its snapshot holds everything it had taken in then): where the store
// differs from the merged plan in a field whose latest change `known`
// already had, the store is the later word and becomes a change; where the
// latest change came from elsewhere since, the plan's value stands.
//
// Pure functions; thread-safe.
#pragma once

#include <vector>

#include "services/focus_history/focus_session.h"
#include "services/sync_service/day_plan_merge.h"
#include "services/sync_service/task_list_diff.h"

namespace vyn {

// The changes, in the store's order, deletions last. `plan` holds `known`
// and the other computers' changes.
std::vector<TaskDelta> reconcile_with_store(const std::vector<Task>& stored,
                                            const DayPlanMerge& known, const DayPlanMerge& plan);

// The sessions of the focus history that no session of `plan` stands for
// (matched as the history matches them: start time and task).
std::vector<FocusSession> sessions_missing_from(const std::vector<FocusSession>& history,
                                                const DayPlanMerge& plan);

}  // namespace vyn
