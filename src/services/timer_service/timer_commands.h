// Command handlers for the focus timer. Each takes the service lock it needs for the
// whole operation; arguments arrive already read by the command bridge.
#pragma once

#include "app/command.h"

namespace vyn::timer_commands {

CommandResult start_timer(AppContext& context, const Json& args);
CommandResult pause_timer(AppContext& context, const Json& args);
CommandResult resume_timer(AppContext& context, const Json& args);
CommandResult stop_timer(AppContext& context, const Json& args);
CommandResult complete_timer(AppContext& context, const Json& args);
CommandResult get_timer_state(AppContext& context, const Json& args);
CommandResult get_active_task(AppContext& context, const Json& args);

}  // namespace vyn::timer_commands
