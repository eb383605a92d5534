#include "services/task_service/task_service.h"

#include <algorithm>

#include "text/unicode_text.h"

namespace vyn {
namespace {

const char* const kEmptyTitle = "Todo title cannot be empty";

std::optional<std::string> optional_string(const Json& record, const char* key) {
  const Json& value = record.at(key);
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<uint64_t> optional_u64(const Json& record, const char* key) {
  const Json& value = record.at(key);
  if (value.is_null()) return std::nullopt;
  return value.get<uint64_t>();
}

// The title with white space trimmed from both ends, or nothing when no
// other character is left.
std::optional<std::string> trimmed_title(std::string_view title) {
  const std::string_view trimmed = text::trim(title);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

CreateTaskInput CreateTaskInput::from_json(const Json& input) {
  return CreateTaskInput{input.at("title").get<std::string>(),
                         optional_string(input, "scheduledTime"),
                         optional_string(input, "scheduledDate"), optional_u64(input, "duration")};
}

UpdateTaskInput UpdateTaskInput::from_json(const Json& input) {
  UpdateTaskInput update{
      input.at("id").get<std::string>(),       optional_string(input, "title"),
      optional_string(input, "scheduledTime"), optional_string(input, "scheduledDate"),
      optional_u64(input, "duration"),         std::nullopt};
  if (auto status = optional_string(input, "status")) {
    update.status = task_status_from_string(*status);
  }
  return update;
}

Task* TaskService::locate(std::string_view id) {
  auto found = std::ranges::find(tasks_, id, &Task::id);
  return found == tasks_.end() ? nullptr : &*found;
}

std::expected<Task, AppError> TaskService::find(std::string_view id) const {
  auto found = std::ranges::find(tasks_, id, &Task::id);
  if (found == tasks_.end()) return std::unexpected(AppError::task_not_found(std::string(id)));
  return *found;
}

std::expected<Task, AppError> TaskService::persist_and_answer(const Task& task) {
  if (auto saved = persist(); !saved) return std::unexpected(saved.error());
  return task;
}

std::expected<Task, AppError> TaskService::create(const CreateTaskInput& input) {
  std::optional<std::string> title = trimmed_title(input.title);
  if (!title) return std::unexpected(AppError::invalid_input(kEmptyTitle));
  Task task;
  task.id = text::new_uuid();
  task.title = std::move(*title);
  task.scheduled_time = input.scheduled_time;
  task.scheduled_date = input.scheduled_date;
  task.duration = input.duration.value_or(kDefaultDuration);
  task.created_at = clock_.now_ms();
  task.status = TaskStatus::Pending;
  tasks_.push_back(task);
  return persist_and_answer(task);
}

std::expected<Task, AppError> TaskService::update(const UpdateTaskInput& input) {
  Task* task = locate(input.id);
  if (task == nullptr) return std::unexpected(AppError::task_not_found(input.id));
  // The title is checked before anything else changes, so a rejected update
  // leaves every field of the task as it was.
  std::optional<std::string> title;
  if (input.title) {
    title = trimmed_title(*input.title);
    if (!title) return std::unexpected(AppError::invalid_input(kEmptyTitle));
  }
  if (title) task->title = std::move(*title);
  if (input.scheduled_time) task->scheduled_time = input.scheduled_time;
  if (input.scheduled_date) task->scheduled_date = input.scheduled_date;
  if (input.duration) task->duration = *input.duration;
  if (input.status) {
    task->status = *input.status;
    if (task->status != TaskStatus::Completed) {
      task->completed_at.reset();
    } else if (!task->completed_at) {
      task->completed_at = clock_.now_ms();
    }
  }
  return persist_and_answer(*task);
}

std::expected<Task, AppError> TaskService::remove(std::string_view id) {
  auto found = std::ranges::find(tasks_, id, &Task::id);
  if (found == tasks_.end()) return std::unexpected(AppError::task_not_found(std::string(id)));
  Task removed = std::move(*found);
  tasks_.erase(found);
  return persist_and_answer(removed);
}

std::expected<Task, AppError> TaskService::complete(std::string_view id) {
  Task* task = locate(id);
  if (task == nullptr) return std::unexpected(AppError::task_not_found(std::string(id)));
  task->status = TaskStatus::Completed;
  task->completed_at = clock_.now_ms();
  return persist_and_answer(*task);
}

std::expected<Task, AppError> TaskService::restore(std::string_view id) {
  Task* task = locate(id);
  if (task == nullptr) return std::unexpected(AppError::task_not_found(std::string(id)));
  task->status = TaskStatus::Pending;
  task->completed_at.reset();
  return persist_and_answer(*task);
}

std::expected<Task, AppError> TaskService::mark_in_progress(std::string_view id) {
  Task* task = locate(id);
  if (task == nullptr) return std::unexpected(AppError::task_not_found(std::string(id)));
  task->status = TaskStatus::InProgress;
  task->completed_at.reset();
  return persist_and_answer(*task);
}

std::expected<void, AppError> TaskService::persist() {
  const uint64_t now = clock_.now_ms();
  return store_->update([&](StorageData& data) {
    data.tasks = tasks_;
    data.last_saved = now;
  });
}

void TaskService::announce(std::string_view event, const Task& task) {
  events_.emit(event, to_json(task));
  announce_list();
}

void TaskService::announce_list() { events_.emit("tasks:changed", to_json(tasks_)); }

}  // namespace vyn
