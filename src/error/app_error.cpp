/*
 * Turns an error value into its name, its sentence for people, its one-line description and its
 * JSON form, and reads the JSON form back. carries_text() decides the shape of the JSON and of
 * describe(): a kind without text is a bare name, while the others pair the name with their text.
 * name() supplies the key for both directions of the JSON, so writer and reader agree.
 */
#include "error/app_error.h"

#include <ostream>

namespace vyn {

bool AppError::carries_text() const {
  switch (kind_) {
    case Kind::TimerAlreadyRunning:
    case Kind::NoActiveTimer:
    case Kind::TimerNotRunning:
    case Kind::TimerAlreadyPaused:
      return false;
    // A kind not listed above counts as carrying text, so a new one without text must be added
    // there.
    default:
      return true;
  }
}

std::string_view AppError::name() const {
  switch (kind_) {
    case Kind::TaskNotFound:
      return "TaskNotFound";
    case Kind::InvalidInput:
      return "InvalidInput";
    case Kind::TimerAlreadyRunning:
      return "TimerAlreadyRunning";
    case Kind::NoActiveTimer:
      return "NoActiveTimer";
    case Kind::TimerNotRunning:
      return "TimerNotRunning";
    case Kind::TimerAlreadyPaused:
      return "TimerAlreadyPaused";
    case Kind::StorageError:
      return "StorageError";
    case Kind::WindowError:
      return "WindowError";
    case Kind::Internal:
      return "Internal";
  }
  return "Internal";
}

std::string AppError::display() const {
  switch (kind_) {
    case Kind::TaskNotFound:
      return "Task not found: " + text_;
    case Kind::InvalidInput:
      return "Invalid input: " + text_;
    case Kind::TimerAlreadyRunning:
      return "Timer already running";
    case Kind::NoActiveTimer:
      return "No active timer to perform this action";
    case Kind::TimerNotRunning:
      return "Timer is not running";
    case Kind::TimerAlreadyPaused:
      return "Timer is already paused";
    case Kind::StorageError:
      return "Storage error: " + text_;
    case Kind::WindowError:
      return "Window error: " + text_;
    case Kind::Internal:
      return "Internal error: " + text_;
  }
  return "Internal error: " + text_;
}

Json AppError::to_json() const {
  if (!carries_text()) return Json(std::string(name()));
  Json object = Json::object();
  object[std::string(name())] = text_;
  return object;
}

std::string AppError::describe() const {
  if (!carries_text()) return std::string(name());
  return std::string(name()) + ": " + text_;
}

// Tries each kind in turn, with an empty candidate giving the name and shape to expect. A bare
// "StorageError" or {"NoActiveTimer": "x"} therefore gives nullopt. A kind left out of this list
// could be written but not read back.
std::optional<AppError> AppError::from_json(const Json& json) {
  for (Kind kind : {Kind::TaskNotFound, Kind::InvalidInput, Kind::TimerAlreadyRunning,
                    Kind::NoActiveTimer, Kind::TimerNotRunning, Kind::TimerAlreadyPaused,
                    Kind::StorageError, Kind::WindowError, Kind::Internal}) {
    const AppError candidate(kind, {});
    if (!candidate.carries_text()) {
      if (json.is_string() && json.get_ref<const std::string&>() == candidate.name()) {
        return candidate;
      }
      continue;
    }
    // The size is checked first because an empty object has no first member to look at.
    if (json.is_object() && json.size() == 1 && json.begin().key() == candidate.name() &&
        json.begin()->is_string()) {
      return AppError(kind, json.begin()->get<std::string>());
    }
  }
  return std::nullopt;
}

std::string error_display_text(const Json& error) {
  if (auto app_error = AppError::from_json(error)) return app_error->display();
  if (error.is_string()) return error.get<std::string>();
  // Replaces invalid UTF-8, where the default handler would throw.
  return error.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vyn
