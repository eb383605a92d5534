// DayPlanMerge: the day plan as every computer's changes make it, whatever
// order the changes arrive in and however often each arrives.
//
// Per task and per field, the change with the latest stamp wins (ties are
// impossible: a stamp names its computer). A task's liveness is a register
// of its own, set by every change to it: a deletion is a tombstone that a
// later change made elsewhere overrides, so a task edited on one computer
// after it was deleted on another comes back, with every field as the
// changes left it, rather than the edit being lost. A task is listed once
// its creation has been seen, in the order of the creation stamps (the
// earliest creation counts, should one task be made twice). Focus sessions
// are a union by id, the latest record of an id winning.
//
// Applying changes is commutative, associative and idempotent, so two
// computers that have taken in the same changes hold the same plan.
//
// Thread-compatible: the sync service guards it with its lock.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "services/sync_service/day_change.h"

namespace vyn {

class DayPlanMerge {
 public:
  struct TaskState {
    Task values;                                      // each field's winning value
    std::array<ChangeStamp, kTaskFieldCount> set_by;  // the change each field's value is from
    std::optional<ChangeStamp> created;               // the earliest creation seen
    ChangeStamp liveness;                             // the latest change of any kind
    bool alive = false;                               // that change was not a deletion
  };
  struct SessionState {
    FocusSession session;
    ChangeStamp set_by;
  };
  // What applying a change altered.
  struct Effect {
    bool tasks = false;     // a register of a task
    bool sessions = false;  // a session
  };

  Effect apply(const DayChange& change);

  // The tasks a window shows: live ones whose creation is known, in the
  // order of their creation stamps.
  std::vector<Task> tasks() const;
  // Every session by id.
  const std::unordered_map<std::string, SessionState>& sessions() const { return sessions_; }
  // nullptr when no change named the task.
  const TaskState* find(std::string_view id) const;
  size_t task_count() const { return tasks_.size(); }

  // The whole state as changes, each with its own stamp and computer: given
  // to an empty merge in any order they make this one again, so they stand
  // for every change taken in so far (a snapshot).
  std::vector<DayChange> as_changes() const;

  // The latest stamp of a change made on each computer.
  const std::map<std::string, Stamp, std::less<>>& latest_by_device() const {
    return latest_by_device_;
  }

 private:
  std::unordered_map<std::string, TaskState> tasks_;
  std::unordered_map<std::string, SessionState> sessions_;
  std::map<std::string, Stamp, std::less<>> latest_by_device_;
};

}  // namespace vyn
