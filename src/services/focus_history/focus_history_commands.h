// Command handler for the focus history. Arguments arrive already read by the
// command bridge.
#pragma once

#include "app/command.h"

namespace vyn::focus_history_commands {

// "get_focus_history" {"from": ms or null, "to": ms or null}: the sessions
// that started in [from, to), oldest first; an absent bound is open. The
// interface turns a range of local days into these two instants.
CommandResult get_focus_history(AppContext& context, const Json& args);

}  // namespace vyn::focus_history_commands
