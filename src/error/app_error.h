// AppError: the error value of every command except the clipboard commands.
// Errors never cross the command boundary as exceptions; handlers return them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace vyn {

class AppError {
 public:
  enum class Kind {
    TaskNotFound,
    InvalidInput,
    TimerAlreadyRunning,
    NoActiveTimer,
    TimerNotRunning,
    TimerAlreadyPaused,
    StorageError,
    WindowError,
    Internal,
  };

  static AppError task_not_found(std::string id) { return {Kind::TaskNotFound, std::move(id)}; }
  static AppError invalid_input(std::string reason) {
    return {Kind::InvalidInput, std::move(reason)};
  }
  static AppError timer_already_running() { return {Kind::TimerAlreadyRunning, {}}; }
  static AppError no_active_timer() { return {Kind::NoActiveTimer, {}}; }
  static AppError timer_not_running() { return {Kind::TimerNotRunning, {}}; }
  static AppError timer_already_paused() { return {Kind::TimerAlreadyPaused, {}}; }
  static AppError storage(std::string text) { return {Kind::StorageError, std::move(text)}; }
  static AppError window(std::string text) { return {Kind::WindowError, std::move(text)}; }
  static AppError internal(std::string text) { return {Kind::Internal, std::move(text)}; }

  Kind kind() const { return kind_; }
  // The carried text; empty for the four timer variants, which carry none.
  const std::string& text() const { return text_; }
  bool carries_text() const;

  // The variant's name, e.g. "StorageError".
  std::string_view name() const;
  // The human-readable text, e.g. "Storage error: disk full".
  std::string display() const;
  // {"Variant": "text"}, or "Variant" for the variants without text.
  Json to_json() const;
  // "Variant: text" (or just "Variant"), as fatal start-up lines show it.
  std::string describe() const;
  // Reads to_json()'s form back; nullopt for anything else.
  static std::optional<AppError> from_json(const Json& json);

  bool operator==(const AppError&) const = default;

 private:
  AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

// The text a person reads for an error a command answered: an AppError's
// display text, a clipboard command's own text, or the JSON itself when it
// is neither.
std::string error_display_text(const Json& error);

// Lets gtest and logs print the error readably.
inline std::ostream& operator<<(std::ostream& out, const AppError& error) {
  return out << error.describe();
}

}  // namespace vyn
