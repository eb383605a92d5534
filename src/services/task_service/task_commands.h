// Command handlers for the task list. Each takes the service lock it needs for the
// whole operation; arguments arrive already read by the command bridge.
#pragma once

#include "app/command.h"

namespace vyn::task_commands {

CommandResult get_tasks(AppContext& context, const Json& args);
CommandResult get_task(AppContext& context, const Json& args);
CommandResult create_task(AppContext& context, const Json& args);
CommandResult update_task(AppContext& context, const Json& args);
CommandResult delete_task(AppContext& context, const Json& args);
CommandResult complete_task(AppContext& context, const Json& args);
CommandResult restore_task(AppContext& context, const Json& args);

}  // namespace vyn::task_commands
