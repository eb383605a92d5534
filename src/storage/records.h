// The records kept in "vyn_store.json" and their JSON form. The same form,
// keys in the same order, is used in the file, in command answers and in
// event payloads.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json.h"

namespace vyn {

enum class TaskStatus { Pending, InProgress, Completed };

struct Task {
  std::string id;
  std::string title;
  std::optional<std::string> scheduled_time;  // "HH:MM"
  std::optional<std::string> scheduled_date;
  uint64_t duration = 1500;  // seconds
  uint64_t created_at = 0;   // ms since the epoch
  std::optional<uint64_t> completed_at;
  TaskStatus status = TaskStatus::Pending;
  bool operator==(const Task&) const = default;
};

enum class TimerStatus { Idle, Running, Paused, Completed };

struct TimerState {
  TimerStatus status = TimerStatus::Idle;
  std::optional<std::string> active_task_id;
  std::optional<std::string> task_title;
  uint64_t duration = 0;        // seconds
  uint64_t remaining_secs = 0;  // seconds
  std::optional<uint64_t> start_time;
  std::optional<uint64_t> end_time;
  std::optional<uint64_t> paused_at;
  std::optional<uint64_t> completed_at;
  bool operator==(const TimerState&) const = default;
};

struct WindowPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WindowPosition&) const = default;
};

struct StorageData {
  std::vector<Task> tasks;
  std::optional<std::string> active_task_id;
  std::optional<TimerState> timer_state;
  std::optional<WindowPosition> floating_window_position;
  uint64_t last_saved = 0;
  bool operator==(const StorageData&) const = default;
};

std::string_view to_string(TaskStatus status);
std::string_view to_string(TimerStatus status);
std::optional<TaskStatus> task_status_from_string(std::string_view text);
std::optional<TimerStatus> timer_status_from_string(std::string_view text);

Json to_json(const Task& task);
Json to_json(const TimerState& state);
Json to_json(const WindowPosition& position);
Json to_json(const StorageData& data);
Json to_json(const std::vector<Task>& tasks);

// A record that does not have the stored form. `pointer` is the JSON pointer
// of the offending value ("/tasks/2/duration").
struct RecordError : std::runtime_error {
  RecordError(std::string pointer, const std::string& message)
      : std::runtime_error(message), pointer(std::move(pointer)) {}
  std::string pointer;
};

// Readers of the stored form: keys the record does not define are skipped,
// missing optional keys take their defaults. Throw RecordError.
Task task_from_json(const Json& json, const std::string& pointer = "");
TimerState timer_state_from_json(const Json& json, const std::string& pointer = "");
WindowPosition window_position_from_json(const Json& json, const std::string& pointer = "");
StorageData storage_data_from_json(const Json& json);

}  // namespace vyn
