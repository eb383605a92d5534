/*
 * Runs a command by name: finds its row, reads the arguments against the row's specs, calls the
 * handler and wraps what comes back. Failures before the handler are reported as BridgeError,
 * failures from the handler as Error, whether returned or thrown.
 */
#include "app/dispatcher.h"

#include <algorithm>

#include "app/arguments.h"
#include "app/command_table.h"

namespace vyn {
namespace {

const CommandSpec* find_command(std::string_view name) {
  const auto table = command_table();
  // Compares the whole name, case included, so "get_tasks " with a trailing space is unknown.
  auto found = std::ranges::find(table, name, &CommandSpec::name);
  return found == table.end() ? nullptr : &*found;
}

// An AppError becomes its JSON form, while the other alternative, a plain string, stays a bare
// JSON string; callers must expect both shapes.
Json encode_error(const CommandError& error) {
  if (const auto* app_error = std::get_if<AppError>(&error)) return app_error->to_json();
  return Json(std::get<std::string>(error));
}

}  // namespace

bool Dispatcher::knows(std::string_view name) { return find_command(name) != nullptr; }

DispatchOutcome Dispatcher::dispatch(std::string_view name, const Json& args) const {
  const CommandSpec* command = find_command(name);
  if (command == nullptr) {
    return {DispatchOutcome::Kind::BridgeError, Json("Unknown command: " + std::string(name))};
  }
  auto read = read_arguments(command->name, command->args, args);
  if (!read) return {DispatchOutcome::Kind::BridgeError, Json(read.error())};
  try {
    // The handler gets the normalised arguments, not the caller's JSON.
    CommandResult result = command->handler(context_, *read);
    if (!result) return {DispatchOutcome::Kind::Error, encode_error(result.error())};
    return {DispatchOutcome::Kind::Ok, std::move(*result)};
  } catch (const std::exception& error) {
    return {DispatchOutcome::Kind::Error,
            AppError::internal(std::string("command failed: ") + error.what()).to_json()};
  } catch (...) {
    // Catches thrown values not derived from std::exception, which carry no message to pass on.
    return {DispatchOutcome::Kind::Error, AppError::internal("command failed").to_json()};
  }
}

}  // namespace vyn
