// Command handlers for the settings. Each takes the settings lock for the
// whole operation; arguments arrive already read by the command bridge.
#pragma once

#include "app/command.h"

namespace vyn::settings_commands {

// No arguments; answers the settings (see settings_service.h).
CommandResult get_settings(AppContext& context, const Json& args);
// "input": {"history", "sensitiveContent", "announceMinutes", "reminders":
// bool; "reminderLeadMinutes": 0|5|10|15; "sessionEndCommand": text}, each
// optional. Answers the settings in force afterwards; a change that cannot
// be saved fails with StorageError and is not applied, a value out of range
// fails with InvalidInput.
CommandResult update_settings(AppContext& context, const Json& args);

}  // namespace vyn::settings_commands
