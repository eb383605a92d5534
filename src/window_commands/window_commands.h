// Window control commands. Each works on a fixed window, found by its label,
// never on the window that sent the command. Side requests (focus,
// always-on-top, unminimise, centring, sizing) never fail a command; only the
// main request of a command turns a refusal into WindowError.
#pragma once

#include "app/command.h"

namespace vyn::window_commands {

CommandResult show_main_window(AppContext& context, const Json& args);
CommandResult hide_main_window(AppContext& context, const Json& args);
CommandResult minimize_window(AppContext& context, const Json& args);
CommandResult toggle_maximize_window(AppContext& context, const Json& args);
CommandResult is_window_maximized(AppContext& context, const Json& args);
CommandResult close_window(AppContext& context, const Json& args);
CommandResult open_floating_window(AppContext& context, const Json& args);
CommandResult close_floating_window(AppContext& context, const Json& args);
CommandResult toggle_floating_window(AppContext& context, const Json& args);
CommandResult set_floating_window_position(AppContext& context, const Json& args);
CommandResult get_floating_window_position(AppContext& context, const Json& args);
CommandResult open_quick_note_window(AppContext& context, const Json& args);
CommandResult close_quick_note_window(AppContext& context, const Json& args);
CommandResult toggle_quick_note_window(AppContext& context, const Json& args);
CommandResult open_clipboard_panel(AppContext& context, const Json& args);
CommandResult close_clipboard_panel(AppContext& context, const Json& args);
CommandResult toggle_clipboard_panel(AppContext& context, const Json& args);

// Hides the clipboard panel after a copy; a missing panel or a refusal is
// ignored.
void hide_clipboard_panel_after_copy(AppContext& context);

}  // namespace vyn::window_commands
