/*
 * Turns a timer state into the record of a finished session, and moves such records to and from
 * JSON. session_ending does its arithmetic in unsigned milliseconds, with each subtraction guarded
 * against wrapping, and cuts to whole seconds at the end. The JSON reader gives back a session
 * only when all six fields pass their checks, so a caller gets a full record or nullopt.
 */
#include "services/focus_history/focus_session.h"

#include <algorithm>

#include "common/json_fields.h"

namespace vyn {
namespace {

// The text, null, or a fault (anything else).
std::optional<std::optional<std::string>> optional_text(const Json& json, const char* key) {
  // The outer optional tells whether the value is usable, the inner one whether there is a text. A
  // missing "taskId" gives an engaged outer optional holding nullopt, while "taskId": 5 gives an
  // outer nullopt and so rejects the record.
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return std::nullopt;
  return std::optional<std::string>(found->get<std::string>());
}

}  // namespace

std::string_view to_string(FocusOutcome outcome) {
  return outcome == FocusOutcome::Completed ? "completed" : "stopped";
}

Json to_json(const FocusSession& session) {
  Json json = Json::object();
  json["taskId"] = session.task_id ? Json(*session.task_id) : Json(nullptr);
  json["taskTitle"] = session.task_title ? Json(*session.task_title) : Json(nullptr);
  json["startTime"] = session.start_time;
  json["endTime"] = session.end_time;
  json["focusedSecs"] = session.focused_secs;
  json["outcome"] = to_string(session.outcome);
  return json;
}

std::optional<FocusSession> focus_session_from_json(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto task_id = optional_text(json, "taskId");
  const auto task_title = optional_text(json, "taskTitle");
  const auto start_time = non_negative_integer_member(json, "startTime");
  const auto end_time = non_negative_integer_member(json, "endTime");
  const auto focused_secs = non_negative_integer_member(json, "focusedSecs");
  const auto outcome = json.find("outcome");
  if (!task_id || !task_title || !start_time || !end_time || !focused_secs ||
      outcome == json.end() || !outcome->is_string()) {
    return std::nullopt;
  }
  FocusSession session{*task_id, *task_title, *start_time, *end_time, *focused_secs};
  // get_ref binds without a copy and needs a string there, which the is_string check above has
  // made sure of.
  const std::string& outcome_text = outcome->get_ref<const std::string&>();
  if (outcome_text == "completed") {
    session.outcome = FocusOutcome::Completed;
  } else if (outcome_text == "stopped") {
    session.outcome = FocusOutcome::Stopped;
  } else {
    return std::nullopt;
  }
  return session;
}

std::optional<FocusSession> session_ending(const TimerState& stored, uint64_t now,
                                           FocusOutcome outcome) {
  if (stored.status != TimerStatus::Running && stored.status != TimerStatus::Paused) {
    return std::nullopt;
  }
  if (!stored.start_time) return std::nullopt;

  // Milliseconds still to count down, and when the session really ended: a
  // running session past its end time ended then, not when it was noticed.
  uint64_t left_ms = 0;
  uint64_t ended = now;
  if (stored.status == TimerStatus::Running && stored.end_time) {
    left_ms = *stored.end_time > now ? *stored.end_time - now : 0;
    ended = std::min(now, *stored.end_time);
  } else {
    // A paused timer, or a running one without an end time, counts from the stored remainder. The
    // cap at the duration keeps the time left from exceeding the session's length.
    left_ms = std::min(stored.remaining_secs, stored.duration) * 1000;
  }
  const uint64_t length_ms =
      stored.duration > UINT64_MAX / 1000 ? UINT64_MAX : stored.duration * 1000;
  // Working back from the time left excludes pauses: 60 s with 30,000 ms left gives 30,000 ms,
  // however long ago the session started.
  const uint64_t focused_ms = length_ms > left_ms ? length_ms - left_ms : 0;
  // Never more than the wall-clock time the session lasted, whatever the
  // stored state claims (a clock set back, a hand-edited store).
  const uint64_t elapsed_ms = ended > *stored.start_time ? ended - *stored.start_time : 0;
  // The smaller figure is taken before the division, so 20,900 ms becomes 20 s.
  const uint64_t focused_secs = std::min(focused_ms, elapsed_ms) / 1000;
  if (focused_secs == 0) return std::nullopt;

  // With nothing left the countdown had finished, which overrides a Stopped request. With time
  // left the caller's outcome stands, so a user may complete a session early.
  return FocusSession{
      .task_id = stored.active_task_id,
      .task_title = stored.task_title,
      .start_time = *stored.start_time,
      .end_time = std::max(ended, *stored.start_time),
      .focused_secs = focused_secs,
      .outcome = left_ms == 0 ? FocusOutcome::Completed : outcome,
  };
}

}  // namespace vyn
