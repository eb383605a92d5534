/*
 * Turns the stored records into JSON and back. The writers put in every key, with null for an
 * unset value, and storage_data_from_json walks the parsed document from the top, handing each
 * nested value to its own reader together with its JSON pointer. Each reader first checks that it
 * has an object and then fetches its keys through a FieldReader. The first value that does not fit
 * throws a RecordError carrying the pointer, so a caller gets a whole record or none.
 */
#include "storage/records.h"

#include "common/json_fields.h"

namespace vyn {
namespace {

// An unset value keeps its key with null, which the optional readers below take as unset again.
Json optional_json(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}
Json optional_json(const std::optional<uint64_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The library's type_name() says "number" for every number, so the kinds that matter in a message
// are picked out first. is_number_integer() is also true for unsigned values, hence the second
// test: -5 is "a negative number", 1.5 "a fraction".
std::string json_type_name(const Json& value) {
  if (value.is_number_float()) return "a fraction";
  if (value.is_number_integer() && !value.is_number_unsigned()) return "a negative number";
  return value.type_name();
}

// Field readers. `object` is known to be an object.
class FieldReader {
 public:
  // The reader keeps a reference to the object, so the object must outlive it; the pointer text is
  // its own copy.
  FieldReader(const Json& object, std::string pointer)
      : object_(object), pointer_(std::move(pointer)) {}

  // Returns null only when the key is absent. A key whose value is JSON null gives a pointer to
  // that null value, and callers have to tell the two apart.
  const Json* find(const char* key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  // "/tasks/2" and "duration" give "/tasks/2/duration"; at the root, "" and "tasks" give "/tasks".
  // The key is not escaped, so it must not contain "/" or "~", as none here does.
  std::string at(const char* key) const { return pointer_ + "/" + key; }

  // An absent key has no place of its own, so the error points at the object that should hold it.
  [[noreturn]] void missing(const char* key) const {
    throw RecordError(pointer_, std::string("missing field `") + key + "`");
  }
  [[noreturn]] void wrong(const char* key, const Json& value, const char* expected) const {
    throw RecordError(at(key), std::string("invalid type for `") + key +
                                   "`: " + json_type_name(value) + ", expected " + expected);
  }

  // A null value is a wrong type here, not a missing field.
  std::string required_string(const char* key) const {
    const Json* value = find(key);
    if (value == nullptr) missing(key);
    if (!value->is_string()) wrong(key, *value, "a string");
    return value->get<std::string>();
  }
  // Absent and null both mean unset, but a value of another type still throws: a number is not
  // dropped silently.
  std::optional<std::string> optional_string(const char* key) const {
    const Json* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) wrong(key, *value, "a string or null");
    return value->get<std::string>();
  }
  uint64_t required_u64(const char* key) const {
    const Json* value = find(key);
    if (value == nullptr) missing(key);
    return as_u64(key, *value);
  }
  std::optional<uint64_t> optional_u64(const char* key) const {
    const Json* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return as_u64(key, *value);
  }
  int32_t required_i32(const char* key) const {
    const Json* value = find(key);
    if (value == nullptr) missing(key);
    if (const auto number = as_int32(*value)) return *number;
    // wrong() never returns, which is why no return statement follows.
    wrong(key, *value, "a signed 32-bit integer");
  }

 private:
  uint64_t as_u64(const char* key, const Json& value) const {
    if (const auto number = as_non_negative_integer(value)) return *number;
    wrong(key, value, "an unsigned 64-bit integer");
  }

  const Json& object_;
  std::string pointer_;
};

// `what` brings its own article: "a store" yields "expected a store object". It has to run before
// a FieldReader is used, since that takes the value to be an object.
void require_object(const Json& json, const std::string& pointer, const char* what) {
  if (!json.is_object()) {
    throw RecordError(pointer, std::string("invalid type: ") + json_type_name(json) +
                                   ", expected " + what + " object");
  }
}

}  // namespace

// The names are part of the file format and must match task_status_from_string, or saved tasks
// stop loading. With no default label, compilers can warn when a new status is not handled; the
// last return serves only values outside the enumeration.
std::string_view to_string(TaskStatus status) {
  switch (status) {
    case TaskStatus::Pending:
      return "pending";
    case TaskStatus::InProgress:
      return "in_progress";
    case TaskStatus::Completed:
      return "completed";
  }
  return "pending";
}

std::string_view to_string(TimerStatus status) {
  switch (status) {
    case TimerStatus::Idle:
      return "idle";
    case TimerStatus::Running:
      return "running";
    case TimerStatus::Paused:
      return "paused";
    case TimerStatus::Completed:
      return "completed";
  }
  return "idle";
}

// The match is exact, including case. No fallback is chosen here: the reader below turns an empty
// result into an error that quotes the text.
std::optional<TaskStatus> task_status_from_string(std::string_view text) {
  if (text == "pending") return TaskStatus::Pending;
  if (text == "in_progress") return TaskStatus::InProgress;
  if (text == "completed") return TaskStatus::Completed;
  return std::nullopt;
}

std::optional<TimerStatus> timer_status_from_string(std::string_view text) {
  if (text == "idle") return TimerStatus::Idle;
  if (text == "running") return TimerStatus::Running;
  if (text == "paused") return TimerStatus::Paused;
  if (text == "completed") return TimerStatus::Completed;
  return std::nullopt;
}

// Keys are added in the order they appear in the file, so moving a line changes the stored layout.
Json to_json(const Task& task) {
  Json json = Json::object();
  json["id"] = task.id;
  json["title"] = task.title;
  json["scheduledTime"] = optional_json(task.scheduled_time);
  json["scheduledDate"] = optional_json(task.scheduled_date);
  json["duration"] = task.duration;
  json["createdAt"] = task.created_at;
  json["completedAt"] = optional_json(task.completed_at);
  json["status"] = to_string(task.status);
  return json;
}

Json to_json(const std::vector<Task>& tasks) {
  // Starting from an explicit array makes an empty list "[]"; a default Json would be null, which
  // the store's reader refuses for "tasks".
  Json array = Json::array();
  for (const Task& task : tasks) array.push_back(to_json(task));
  return array;
}

Json to_json(const TimerState& state) {
  Json json = Json::object();
  json["status"] = to_string(state.status);
  json["activeTaskId"] = optional_json(state.active_task_id);
  json["taskTitle"] = optional_json(state.task_title);
  json["duration"] = state.duration;
  json["remainingSecs"] = state.remaining_secs;
  json["startTime"] = optional_json(state.start_time);
  json["endTime"] = optional_json(state.end_time);
  json["pausedAt"] = optional_json(state.paused_at);
  json["completedAt"] = optional_json(state.completed_at);
  return json;
}

Json to_json(const WindowPosition& position) {
  Json json = Json::object();
  json["x"] = position.x;
  json["y"] = position.y;
  return json;
}

// The store test compares the text of a default record exactly, so a key added, renamed or moved
// here has to be changed there too.
Json to_json(const StorageData& data) {
  Json json = Json::object();
  json["tasks"] = to_json(data.tasks);
  json["activeTaskId"] = optional_json(data.active_task_id);
  json["timerState"] = data.timer_state ? to_json(*data.timer_state) : Json(nullptr);
  json["floatingWindowPosition"] =
      data.floating_window_position ? to_json(*data.floating_window_position) : Json(nullptr);
  json["lastSaved"] = data.last_saved;
  return json;
}

Task task_from_json(const Json& json, const std::string& pointer) {
  require_object(json, pointer, "a task");
  FieldReader fields(json, pointer);
  Task task;
  task.id = fields.required_string("id");
  task.title = fields.required_string("title");
  task.scheduled_time = fields.optional_string("scheduledTime");
  task.scheduled_date = fields.optional_string("scheduledDate");
  // An absent duration keeps the default of 1500, but a null one throws, because required_u64 does
  // not accept null.
  if (fields.find("duration") != nullptr) task.duration = fields.required_u64("duration");
  task.created_at = fields.required_u64("createdAt");
  task.completed_at = fields.optional_u64("completedAt");
  // Same rule as for duration: absent keeps Pending, while null or an unknown name is an error.
  if (const Json* status = fields.find("status")) {
    if (!status->is_string()) fields.wrong("status", *status, "a task status string");
    auto parsed = task_status_from_string(status->get_ref<const std::string&>());
    if (!parsed) {
      throw RecordError(fields.at("status"), "unknown variant `" + status->get<std::string>() +
                                                 "`, expected one of `pending`, "
                                                 "`in_progress`, `completed`");
    }
    task.status = *parsed;
  }
  return task;
}

TimerState timer_state_from_json(const Json& json, const std::string& pointer) {
  require_object(json, pointer, "a timer state");
  FieldReader fields(json, pointer);
  TimerState state;
  // Unlike a task's status, a timer's has no fallback: without it the whole record is refused.
  const std::string status = fields.required_string("status");
  auto parsed = timer_status_from_string(status);
  if (!parsed) {
    throw RecordError(fields.at("status"), "unknown variant `" + status +
                                               "`, expected one of `idle`, `running`, "
                                               "`paused`, `completed`");
  }
  state.status = *parsed;
  state.active_task_id = fields.optional_string("activeTaskId");
  state.task_title = fields.optional_string("taskTitle");
  state.duration = fields.required_u64("duration");
  state.remaining_secs = fields.required_u64("remainingSecs");
  state.start_time = fields.optional_u64("startTime");
  state.end_time = fields.optional_u64("endTime");
  state.paused_at = fields.optional_u64("pausedAt");
  state.completed_at = fields.optional_u64("completedAt");
  return state;
}

WindowPosition window_position_from_json(const Json& json, const std::string& pointer) {
  require_object(json, pointer, "a window position");
  FieldReader fields(json, pointer);
  // Braced initialisers are evaluated left to right, so when both keys are missing the error names
  // `x`.
  return WindowPosition{fields.required_i32("x"), fields.required_i32("y")};
}

StorageData storage_data_from_json(const Json& json) {
  // The empty pointer stands for the whole document.
  require_object(json, "", "a store");
  FieldReader fields(json, "");
  StorageData data;
  // Without the key the list stays empty; null is not an array and throws.
  if (const Json* tasks = fields.find("tasks"); tasks != nullptr) {
    if (!tasks->is_array()) fields.wrong("tasks", *tasks, "an array of tasks");
    data.tasks.reserve(tasks->size());
    for (size_t i = 0; i < tasks->size(); ++i) {
      // Indexes count from 0, so the third task is "/tasks/2". One bad task ends the whole load;
      // the good ones before it are not returned.
      data.tasks.push_back(task_from_json((*tasks)[i], "/tasks/" + std::to_string(i)));
    }
  }
  data.active_task_id = fields.optional_string("activeTaskId");
  // Null is what the writer stores when there is no timer, so it is read like an absent key; the
  // window position below follows the same rule.
  if (const Json* timer = fields.find("timerState"); timer != nullptr && !timer->is_null()) {
    data.timer_state = timer_state_from_json(*timer, "/timerState");
  }
  if (const Json* position = fields.find("floatingWindowPosition");
      position != nullptr && !position->is_null()) {
    data.floating_window_position = window_position_from_json(*position, "/floatingWindowPosition");
  }
  // An absent key leaves 0, while null throws, as for a task's duration.
  if (fields.find("lastSaved") != nullptr) data.last_saved = fields.required_u64("lastSaved");
  return data;
}

}  // namespace vyn
