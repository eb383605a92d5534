// Command handlers that put a picture into a note: they save it as the
// note's attachment (note_attachments.h) and answer where, for the window to
// insert ![](path) at the caret. Each answers {"path", "width", "height"}.
// The picture is read and converted with no lock held; only the write takes
// the note service lock.
#pragma once

#include "app/command.h"

namespace vyn::note_image_commands {

// "noteId", "data": an image file's bytes in base64 (a file dropped on the
// note, a picture pasted from the page's clipboard), in any format the
// program reads; saved as PNG.
CommandResult attach_note_image(AppContext& context, const Json& args);
// "noteId", "itemId": the picture of a clipboard history item.
CommandResult attach_clipboard_image_to_note(AppContext& context, const Json& args);
// "noteId": the picture on the system clipboard; null when it holds none.
CommandResult paste_image_into_note(AppContext& context, const Json& args);

}  // namespace vyn::note_image_commands
