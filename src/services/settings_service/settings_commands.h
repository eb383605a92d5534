// Command handlers for the settings. Each takes the settings lock for the
// whole operation; arguments arrive already read by the command bridge.
#pragma once

#include "app/command.h"

namespace vyn::settings_commands {

// No arguments; answers {"history": bool, "sensitiveContent": bool,
// "announceMinutes": bool}.
CommandResult get_settings(AppContext& context, const Json& args);
// "input": {"history", "sensitiveContent", "announceMinutes": bool, each
// optional}.
// Answers the settings in force afterwards; a change that cannot be saved
// fails with StorageError and is not applied.
CommandResult update_settings(AppContext& context, const Json& args);

}  // namespace vyn::settings_commands
