// Command handlers for the clipboard history. Each takes the service lock it needs for the
// whole operation; arguments arrive already read by the command bridge.
#pragma once

#include "app/command.h"

namespace vyn::clipboard_commands {

CommandResult get_clipboard_history(AppContext& context, const Json& args);
CommandResult copy_to_clipboard(AppContext& context, const Json& args);
CommandResult delete_clipboard_item(AppContext& context, const Json& args);
CommandResult clear_clipboard_history(AppContext& context, const Json& args);
CommandResult update_clipboard_category(AppContext& context, const Json& args);
// Answers {"sensitive": n}: how many copies were refused as secrets since start-up.
CommandResult get_skipped_captures(AppContext& context, const Json& args);
// Puts the image of the item "id" back on the system clipboard, as PNG (and
// the system's own image formats); hides the panel like copy_to_clipboard.
CommandResult copy_clipboard_image(AppContext& context, const Json& args);
// Answers what the history holds and may hold: {"items", "maxItems",
// "images", "imageBytes", "maxImageBytes", "recognizesText"}.
CommandResult get_clipboard_storage(AppContext& context, const Json& args);

}  // namespace vyn::clipboard_commands
