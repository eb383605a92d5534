/*
 * Holds the task list in memory and applies changes to it. A change finds its task by id, builds a
 * new value from a copy of the old one, puts that in the list and saves the whole list through
 * persist, which tells the saved listener on success. Changes send no events themselves: the
 * caller announces afterwards. Saves and list events both take their text from current_text, which
 * builds on the text it made before.
 */
#include "services/task_service/task_service.h"

#include <algorithm>

#include "common/uuid.h"
#include "storage/store_serializer.h"
#include "text/unicode_text.h"

namespace vyn {
namespace {

const char* const kEmptyTitle = "Todo title cannot be empty";

// A field that was not given must arrive as null: `at` throws when the key itself is missing.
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
  // A null status keeps the nullopt set above, which update takes as "leave the status alone".
  if (auto status = optional_string(input, "status")) {
    update.status = task_status_from_string(*status);
  }
  return update;
}

// The event sink and the clock are held by reference, so both must outlive the service.
TaskService::TaskService(std::vector<Task> tasks, std::shared_ptr<JsonStore> store,
                         EventSink& events, Clock& clock)
    : tasks_(share_tasks(tasks)), store_(std::move(store)), events_(events), clock_(clock) {}

// The previous text goes in so that its unchanged parts can be reused. The answer refers to the
// member, which the next call replaces; copy the pointer to keep a text longer.
const std::shared_ptr<const TaskListText>& TaskService::current_text() {
  text_ = TaskListText::make(tasks_, text_);
  return text_;
}

// Walks the list from the front, so the first of a repeated id wins. The position is good only
// until the list next changes.
std::optional<size_t> TaskService::locate(std::string_view id) const {
  auto found =
      std::ranges::find_if(tasks_, [id](const SharedTask& task) { return task->id == id; });
  if (found == tasks_.end()) return std::nullopt;
  return static_cast<size_t>(found - tasks_.begin());
}

std::expected<Task, AppError> TaskService::find(std::string_view id) const {
  const std::optional<size_t> index = locate(id);
  if (!index) return std::unexpected(AppError::task_not_found(std::string(id)));
  return *tasks_[*index];
}

// `task` may refer to a value that only the list holds, so that value must stay in the list until
// the save and its listener are done and the copy is made.
std::expected<Task, AppError> TaskService::persist_and_answer(const Task& task) {
  if (auto saved = persist(); !saved) return std::unexpected(saved.error());
  return task;
}

// Only the pointer in this slot changes; a copy of the list taken earlier still shows the old
// task.
std::expected<Task, AppError> TaskService::replace_and_persist(size_t index, Task task) {
  tasks_[index] = std::make_shared<const Task>(std::move(task));
  return persist_and_answer(*tasks_[index]);
}

std::expected<Task, AppError> TaskService::create(const CreateTaskInput& input) {
  std::optional<std::string> title = trimmed_title(input.title);
  if (!title) return std::unexpected(AppError::invalid_input(kEmptyTitle));
  Task task;
  task.id = new_uuid();
  task.title = std::move(*title);
  task.scheduled_time = input.scheduled_time;
  task.scheduled_date = input.scheduled_date;
  // Only an absent duration becomes 1500; a given 0 stays 0.
  task.duration = input.duration.value_or(kDefaultDuration);
  task.created_at = clock_.now_ms();
  task.status = TaskStatus::Pending;
  tasks_.push_back(std::make_shared<const Task>(std::move(task)));
  return persist_and_answer(*tasks_.back());
}

std::expected<Task, AppError> TaskService::update(const UpdateTaskInput& input) {
  const std::optional<size_t> index = locate(input.id);
  if (!index) return std::unexpected(AppError::task_not_found(input.id));
  // The title is checked before anything else changes, so a rejected update
  // leaves every field of the task as it was.
  std::optional<std::string> title;
  // An absent title skips the check, while one of white space alone is refused. "  TWO  " is
  // stored as "TWO".
  if (input.title) {
    title = trimmed_title(*input.title);
    if (!title) return std::unexpected(AppError::invalid_input(kEmptyTitle));
  }
  Task task = *tasks_[*index];
  if (title) task.title = std::move(*title);
  // Since nullopt means no change, an update can replace a time or date but not remove it.
  if (input.scheduled_time) task.scheduled_time = input.scheduled_time;
  if (input.scheduled_date) task.scheduled_date = input.scheduled_date;
  if (input.duration) task.duration = *input.duration;
  if (input.status) {
    task.status = *input.status;
    // Keeps completed_at in step with the status: any status but Completed clears it.
    if (task.status != TaskStatus::Completed) {
      task.completed_at.reset();
    } else if (!task.completed_at) {
      // Reached only when no time is set. A task completed at 5 and set to Completed again at 9
      // keeps 5, whereas complete() would write 9.
      task.completed_at = clock_.now_ms();
    }
  }
  return replace_and_persist(*index, std::move(task));
}

std::expected<Task, AppError> TaskService::remove(std::string_view id) {
  const std::optional<size_t> index = locate(id);
  if (!index) return std::unexpected(AppError::task_not_found(std::string(id)));
  // Copied before the erase, since the answer and the event need the task after it has left the
  // list.
  Task removed = *tasks_[*index];
  tasks_.erase(tasks_.begin() + static_cast<ptrdiff_t>(*index));
  return persist_and_answer(removed);
}

std::expected<Task, AppError> TaskService::complete(std::string_view id) {
  const std::optional<size_t> index = locate(id);
  if (!index) return std::unexpected(AppError::task_not_found(std::string(id)));
  Task task = *tasks_[*index];
  task.status = TaskStatus::Completed;
  // Stamped on each call, even when the task was already completed.
  task.completed_at = clock_.now_ms();
  return replace_and_persist(*index, std::move(task));
}

// Accepts a task in any status, not just a completed one, and drops its completion time.
std::expected<Task, AppError> TaskService::restore(std::string_view id) {
  const std::optional<size_t> index = locate(id);
  if (!index) return std::unexpected(AppError::task_not_found(std::string(id)));
  Task task = *tasks_[*index];
  task.status = TaskStatus::Pending;
  task.completed_at.reset();
  return replace_and_persist(*index, std::move(task));
}

std::expected<Task, AppError> TaskService::mark_in_progress(std::string_view id) {
  const std::optional<size_t> index = locate(id);
  if (!index) return std::unexpected(AppError::task_not_found(std::string(id)));
  Task task = *tasks_[*index];
  task.status = TaskStatus::InProgress;
  task.completed_at.reset();
  return replace_and_persist(*index, std::move(task));
}

// The listener hears only of successful saves, but gets the whole list. After a failed save, the
// next successful one therefore shows it both changes together.
std::expected<void, AppError> TaskService::persist() {
  auto saved = store_->update_tasks(current_text(), clock_.now_ms());
  if (saved && saved_listener_) saved_listener_(tasks_);
  return saved;
}

std::expected<bool, AppError> TaskService::take_merged(SharedTasks tasks) {
  // Compares pointers, not contents: equal tasks in new values still count as a different list and
  // are saved.
  if (tasks == tasks_) return false;
  tasks_ = std::move(tasks);
  if (auto saved = persist(); !saved) return std::unexpected(saved.error());
  return true;
}

// Call this after the change, under the same lock, so that the list sent second already includes
// what happened to the task.
void TaskService::announce(std::string_view event, const Task& task) {
  events_.emit(event, CompactJson::from_text(task_json_text(task)));
  announce_list();
}

// The text object is brought up to date here, during the call. The lambda holds its own share of
// it, so it needs nothing from the service when it runs later.
void TaskService::announce_list() {
  // Written only if someone asks for it, from the list as it is now (the
  // texts are immutable, so a later change cannot alter this event).
  events_.emit("tasks:changed",
               CompactJson::written_by([text = current_text()] { return text->json_text(); }));
}

}  // namespace vyn
