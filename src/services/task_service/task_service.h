// TaskService: the day's task list, kept in memory in creation order and
// written to the store after every change.
//
// Lives behind the task service lock in AppState; every method requires that
// lock to be held. A holder of the task service lock may take the timer
// service lock, never the reverse.
//
// A change whose save fails stays in memory: the method answers the
// StorageError and the next successful save of any task change writes it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/compact_json.h"
#include "common/json.h"
#include "error/app_error.h"
#include "platform/clock.h"
#include "platform/event_sink.h"
#include "storage/json_store.h"
#include "storage/records.h"
#include "storage/task_list_text.h"

namespace vyn {

// The "input" of "create_task".
struct CreateTaskInput {
  std::string title;
  std::optional<std::string> scheduled_time;
  std::optional<std::string> scheduled_date;
  std::optional<uint64_t> duration;

  // From the record the command bridge has already checked.
  static CreateTaskInput from_json(const Json& input);
};

// The "input" of "update_task": every absent field leaves the task's as it is.
struct UpdateTaskInput {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> scheduled_time;
  std::optional<std::string> scheduled_date;
  std::optional<uint64_t> duration;
  std::optional<TaskStatus> status;

  static UpdateTaskInput from_json(const Json& input);
};

class TaskService {
 public:
  static constexpr uint64_t kDefaultDuration = 1500;  // seconds

  TaskService(std::vector<Task> tasks, std::shared_ptr<JsonStore> store, EventSink& events,
              Clock& clock);

  // The whole list in its compact JSON form, as "get_tasks" answers it and
  // "tasks:changed" carries it.
  std::string list_json_text() { return current_text()->json_text(); }

  // The list in order. Each task is a value that never changes, so a copy of
  // this vector may be read after the lock is released.
  const SharedTasks& tasks() const { return tasks_; }

  // A copy of the first task with exactly this id; TaskNotFound otherwise.
  std::expected<Task, AppError> find(std::string_view id) const;

  // Each of these answers the task as it is after the change. A failed save
  // is answered as its StorageError with the change kept in memory; every
  // other failure changes nothing.
  std::expected<Task, AppError> create(const CreateTaskInput& input);
  std::expected<Task, AppError> update(const UpdateTaskInput& input);
  std::expected<Task, AppError> remove(std::string_view id);
  std::expected<Task, AppError> complete(std::string_view id);
  std::expected<Task, AppError> restore(std::string_view id);

  // A focus session started on the task. Sends nothing: the caller announces.
  std::expected<Task, AppError> mark_in_progress(std::string_view id);

  // Writes the whole list to the store with "lastSaved" set to now, then
  // tells the saved listener.
  std::expected<void, AppError> persist();

  // Called with the list after every successful save, with the task service
  // lock held (the day plan's sync log records what changed). Set once at
  // start-up, before any command runs.
  void set_saved_listener(std::function<void(const SharedTasks&)> listener) {
    saved_listener_ = std::move(listener);
  }
  // The list as shared values (a task that did not change keeps its value).
  const SharedTasks& shared_tasks() const { return tasks_; }
  // Replaces the whole list with the one the day plan's merge made (tasks
  // that did not change keep their values) and saves it. Answers false,
  // doing nothing, when it is the list already held; else true, or the
  // save's error with the list kept in memory. Sends nothing.
  std::expected<bool, AppError> take_merged(SharedTasks tasks);

  // `event` with the task, then "tasks:changed" with the whole list.
  void announce(std::string_view event, const Task& task);
  // "tasks:changed" with the whole list.
  void announce_list();

 private:
  // The list's texts, made again only for the part that changed.
  const std::shared_ptr<const TaskListText>& current_text();
  // The position of the task with this id in the list, or nullopt.
  std::optional<size_t> locate(std::string_view id) const;
  // Replaces the task at `index` with `task` (a new value: values never
  // change), saves and answers the task, or the save's error.
  std::expected<Task, AppError> replace_and_persist(size_t index, Task task);
  // Saves and answers a copy of `task`, or the save's error.
  std::expected<Task, AppError> persist_and_answer(const Task& task);

  // In list order. A change replaces a task's value, so texts made for a
  // value stay its own and nothing unchanged is ever written again.
  SharedTasks tasks_;
  // The texts made for the list when last asked.
  std::shared_ptr<const TaskListText> text_;
  std::shared_ptr<JsonStore> store_;
  EventSink& events_;
  Clock& clock_;
  std::function<void(const SharedTasks&)> saved_listener_;
};

}  // namespace vyn
