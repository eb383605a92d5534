// Command handlers for the notes. Each takes the service lock it needs for the
// whole operation; arguments arrive already read by the command bridge.
#pragma once

#include "app/command.h"

namespace vyn::note_commands {

CommandResult list_notes(AppContext& context, const Json& args);
CommandResult read_note(AppContext& context, const Json& args);
CommandResult create_note(AppContext& context, const Json& args);
CommandResult update_note(AppContext& context, const Json& args);
CommandResult delete_note(AppContext& context, const Json& args);
CommandResult rename_note(AppContext& context, const Json& args);
CommandResult search_notes(AppContext& context, const Json& args);

}  // namespace vyn::note_commands
