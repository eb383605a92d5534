/*
 * Reads and changes the login start setting through the platform shell. Both commands answer with
 * the value read from the shell, so after a change the caller sees the setting as it now stands,
 * not the one requested. Shell failures become storage errors.
 */
#include "services/login_start/login_start_commands.h"

#include "app/app_state.h"

namespace vyn::login_start_commands {
namespace {

CommandResult current(AppContext& context) {
  auto start = context.platform.shell.login_start();
  if (!start) {
    return std::unexpected(AppError::storage("Failed to read the login start: " + start.error()));
  }
  return Json(*start == LoginStart::On);
}

}  // namespace

CommandResult get_start_at_login(AppContext& context, const Json&) { return current(context); }

CommandResult set_start_at_login(AppContext& context, const Json& args) {
  const LoginStart wanted = args["enabled"].get<bool>() ? LoginStart::On : LoginStart::Off;
  if (auto changed = context.platform.shell.set_login_start(wanted); !changed) {
    return std::unexpected(
        AppError::storage("Failed to change the login start: " + changed.error()));
  }
  return current(context);
}

}  // namespace vyn::login_start_commands
