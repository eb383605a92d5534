/*
 * Writes the store and single tasks as JSON text directly from the records, without building a
 * JSON value first. The file is put together from pieces: an opening that starts the root object
 * and its "tasks" array, one text per task, a closing bracket, and a tail with the remaining keys.
 * Callers can therefore keep task texts and pass them in again, while serialize_store makes them
 * all afresh. The file paths throw on invalid UTF-8, whereas task_json_text replaces it.
 */
#include "storage/store_serializer.h"

#include "common/json_writer.h"

namespace vyn {
namespace {

// An empty array stays on one line in the library's indented dump, so it needs its own opening and
// no kTasksClose.
constexpr std::string_view kEmptyTasks = "{\n  \"tasks\": []";
// Ends right after the bracket because each task piece brings its own line break and indentation.
constexpr std::string_view kTasksOpen = "{\n  \"tasks\": [";
constexpr std::string_view kTasksClose = "\n  ]";
// Where a task stands in the file: an element of the root object's array.
constexpr int kTaskDepth = 2;

// Layout and UTF-8 handling come from the writer passed in, so the file and the compact form share
// one list of keys. Its order must match to_json(const Task&).
void write_task(JsonWriter& out, const Task& task) {
  out.begin_object();
  out.key("id");
  out.string(task.id);
  out.key("title");
  out.string(task.title);
  out.key("scheduledTime");
  out.optional_string(task.scheduled_time);
  out.key("scheduledDate");
  out.optional_string(task.scheduled_date);
  out.key("duration");
  out.number(task.duration);
  out.key("createdAt");
  out.number(task.created_at);
  out.key("completedAt");
  out.optional_number(task.completed_at);
  out.key("status");
  out.string(to_string(task.status));
  out.end_object();
}

// Key order must match to_json(const TimerState&).
void write_timer(JsonWriter& out, const TimerState& state) {
  out.begin_object();
  out.key("status");
  out.string(to_string(state.status));
  out.key("activeTaskId");
  out.optional_string(state.active_task_id);
  out.key("taskTitle");
  out.optional_string(state.task_title);
  out.key("duration");
  out.number(state.duration);
  out.key("remainingSecs");
  out.number(state.remaining_secs);
  out.key("startTime");
  out.optional_number(state.start_time);
  out.key("endTime");
  out.optional_number(state.end_time);
  out.key("pausedAt");
  out.optional_number(state.paused_at);
  out.key("completedAt");
  out.optional_number(state.completed_at);
  out.end_object();
}

// Everything after the "tasks" member, to the closing brace.
void write_tail(std::string& tail, const StorageData& data) {
  // Neither kEmptyTasks nor kTasksClose ends in a comma, so the separator before "activeTaskId" is
  // added here.
  tail += ',';
  // Inside the root object, past its first member.
  JsonWriter out(tail, JsonWriter::Layout::Indented, JsonWriter::InvalidUtf8::Throw, 1);
  out.key("activeTaskId");
  out.optional_string(data.active_task_id);
  out.key("timerState");
  if (data.timer_state) {
    write_timer(out, *data.timer_state);
  } else {
    out.null();
  }
  out.key("floatingWindowPosition");
  if (const auto& position = data.floating_window_position) {
    out.begin_object();
    out.key("x");
    out.number(position->x);
    out.key("y");
    out.number(position->y);
    out.end_object();
  } else {
    out.null();
  }
  out.key("lastSaved");
  out.number(data.last_saved);
  // Closes the root object, whose opening brace is in kEmptyTasks or kTasksOpen; that is why this
  // function has no matching begin_object.
  out.end_object();
}

}  // namespace

std::string stored_task_text(const Task& task) {
  std::string text;
  text.reserve(256);
  JsonWriter out(text, JsonWriter::Layout::Indented, JsonWriter::InvalidUtf8::Throw, kTaskDepth);
  write_task(out, task);
  return text;
}

std::vector<std::string_view> store_file_pieces(const StorageData& data,
                                                std::span<const std::string_view> task_pieces,
                                                std::string& tail) {
  tail.clear();
  // The tail must be complete before a view of it is taken, since growing the string could move
  // its buffer. For the same reason the caller must leave `tail` alone while using the pieces.
  write_tail(tail, data);
  std::vector<std::string_view> pieces;
  if (task_pieces.empty()) {
    pieces = {kEmptyTasks, tail};
    return pieces;
  }
  // Three extra places for the opening, the closing and the tail: two tasks make five pieces.
  pieces.reserve(task_pieces.size() + 3);
  pieces.push_back(kTasksOpen);
  pieces.insert(pieces.end(), task_pieces.begin(), task_pieces.end());
  pieces.push_back(kTasksClose);
  pieces.push_back(tail);
  return pieces;
}

std::string serialize_store(const StorageData& data) {
  std::vector<std::string> texts;
  texts.reserve(data.tasks.size());
  for (const Task& task : data.tasks) {
    texts.push_back((texts.empty() ? "\n    " : ",\n    ") + stored_task_text(task));
  }
  // Views are taken once all texts are in place; `texts` and `tail` must both outlive the loop
  // that joins the pieces.
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  std::string tail;
  std::string text;
  for (std::string_view piece : store_file_pieces(data, views, tail)) text += piece;
  return text;
}

std::string task_json_text(const Task& task) {
  std::string text;
  // Just a starting capacity; longer tasks make the string grow.
  text.reserve(224);
  JsonWriter out(text, JsonWriter::Layout::Compact, JsonWriter::InvalidUtf8::Replace);
  write_task(out, task);
  return text;
}

}  // namespace vyn
