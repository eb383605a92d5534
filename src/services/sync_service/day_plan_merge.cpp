/*
 * Keeps the winning value of each task field, each task's liveness and each session by comparing
 * stamps, so the outcome does not hang on arrival order. Changes enter through apply, which
 * updates these registers; tasks builds the visible list from them, and as_changes turns them back
 * into changes another merge can apply. Entries are never removed: a deleted task keeps its
 * registers, so an old change that arrives late still meets the stamp it has to beat.
 */
#include "services/sync_service/day_plan_merge.h"

#include <algorithm>

namespace vyn {

DayPlanMerge::Effect DayPlanMerge::apply(const DayChange& change) {
  // Recorded even when the change then loses against every register: this tells what has been
  // taken in, not what is in force.
  auto latest = latest_by_device_.find(change.stamp.device);
  if (latest == latest_by_device_.end()) {
    latest_by_device_.emplace(change.stamp.device, change.stamp.at);
  } else if (latest->second < change.stamp.at) {
    latest->second = change.stamp.at;
  }

  Effect effect;
  if (change.kind == DayChange::Kind::Session) {
    auto [found, inserted] = sessions_.try_emplace(change.id);
    if (inserted || found->second.set_by < change.stamp) {
      found->second = SessionState{change.session, change.stamp};
      effect.sessions = true;
    }
    return effect;
  }

  // A change of any kind makes the entry, so an edit or deletion that arrives before the creation
  // is held, unlisted, until the creation comes.
  auto [found, inserted] = tasks_.try_emplace(change.id);
  TaskState& state = found->second;
  if (inserted) {
    state.values.id = change.id;
    effect.tasks = true;
  }
  if (change.kind == DayChange::Kind::Create && (!state.created || change.stamp < *state.created)) {
    state.created = change.stamp;
    effect.tasks = true;
  }
  // A title set at 200 that arrives after a deletion at 300 leaves the task deleted, yet still
  // enters its title register below if that holds an older stamp; a change at 400 then brings the
  // task back with that title.
  if (state.liveness < change.stamp) {
    state.liveness = change.stamp;
    state.alive = change.kind != DayChange::Kind::Delete;
    effect.tasks = true;
  }
  if (change.kind == DayChange::Kind::Delete) return effect;
  for (size_t k = 0; k < kTaskFieldCount; ++k) {
    if (!change.fields[k] || !(state.set_by[k] < change.stamp)) continue;
    copy_field(static_cast<TaskField>(k), change.values, state.values);
    state.set_by[k] = change.stamp;
    effect.tasks = true;
  }
  return effect;
}

std::vector<Task> DayPlanMerge::tasks() const {
  std::vector<const TaskState*> shown;
  shown.reserve(tasks_.size());
  for (const auto& [id, state] : tasks_) {
    if (state.alive && state.created) shown.push_back(&state);
  }
  // The comparison dereferences `created`, which relies on the filter above having dropped tasks
  // without one.
  std::sort(shown.begin(), shown.end(),
            [](const TaskState* a, const TaskState* b) { return *a->created < *b->created; });
  std::vector<Task> list;
  list.reserve(shown.size());
  for (const TaskState* state : shown) list.push_back(state->values);
  return list;
}

const DayPlanMerge::TaskState* DayPlanMerge::find(std::string_view id) const {
  const auto found = tasks_.find(std::string(id));
  return found == tasks_.end() ? nullptr : &found->second;
}

std::vector<DayChange> DayPlanMerge::as_changes() const {
  std::vector<DayChange> changes;
  changes.reserve(tasks_.size() * 2 + sessions_.size());
  for (const auto& [id, state] : tasks_) {
    // One change per stamp that still holds a field, the creation and the
    // liveness, so nothing a later change overrode is kept.
    std::vector<ChangeStamp> stamps;
    for (const ChangeStamp& stamp : state.set_by) {
      if (!stamp.empty()) stamps.push_back(stamp);
    }
    if (state.created) stamps.push_back(*state.created);
    // A deletion's stamp is left out, as it would be written as a Set and bring the task back; it
    // gets its own change below.
    if (state.alive) stamps.push_back(state.liveness);
    std::sort(stamps.begin(), stamps.end());
    stamps.erase(std::unique(stamps.begin(), stamps.end()), stamps.end());
    for (const ChangeStamp& stamp : stamps) {
      DayChange change;
      // For a task created at 90 and again at 100, stamp 90 gives a Create with no fields and 100
      // a Set with all seven, because only the earliest creation is remembered.
      change.kind =
          state.created && stamp == *state.created ? DayChange::Kind::Create : DayChange::Kind::Set;
      change.stamp = stamp;
      change.id = id;
      change.values.id = id;
      for (size_t k = 0; k < kTaskFieldCount; ++k) {
        if (state.set_by[k] != stamp) continue;
        change.fields[k] = true;
        copy_field(static_cast<TaskField>(k), state.values, change.values);
      }
      changes.push_back(std::move(change));
    }
    if (!state.alive && !state.liveness.empty()) {
      DayChange deletion;
      deletion.kind = DayChange::Kind::Delete;
      deletion.stamp = state.liveness;
      deletion.id = id;
      deletion.values.id = id;
      changes.push_back(std::move(deletion));
    }
  }
  for (const auto& [id, state] : sessions_) {
    DayChange change;
    change.kind = DayChange::Kind::Session;
    change.stamp = state.set_by;
    change.id = id;
    change.session = state.session;
    changes.push_back(std::move(change));
  }
  // In stamp order, as they were made: a reader that stops half way has the
  // older part of the plan.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const DayChange& a, const DayChange& b) { return a.stamp < b.stamp; });
  return changes;
}

}  // namespace vyn
