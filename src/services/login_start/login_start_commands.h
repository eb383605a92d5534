// The "Start at login" setting: whether the desktop session starts vyn,
// hidden in the tray, when the user logs in. There is no stored copy of the
// choice: both commands answer what the platform reports, so the setting
// shows the entry that actually exists, whoever made or removed it.
#pragma once

#include "app/command.h"

namespace vyn::login_start_commands {

// No arguments. Answers true or false. Fails with StorageError when the
// session's record cannot be read.
CommandResult get_start_at_login(AppContext& context, const Json& args);

// "enabled": boolean. Adds or removes the start, then answers what the
// platform reports afterwards. Fails with StorageError, changing nothing.
CommandResult set_start_at_login(AppContext& context, const Json& args);

}  // namespace vyn::login_start_commands
