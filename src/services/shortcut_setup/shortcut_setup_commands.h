// The keyboard shortcuts' set-up in Settings: how the two global keys are
// bound on this desktop and, where the desktop lets vyn add them to its own
// shortcuts (GNOME), adding and removing them. There is no stored copy: each
// answer is what the platform reports, so it shows the desktop's settings as
// they are, whoever changed them.
#pragma once

#include "app/command.h"
#include "platform/desktop_shortcuts.h"

namespace vyn::shortcut_setup_commands {

// {"desktop": string, "binding": "takenBySystem" | "desktopPortal" |
// "desktopSettings" | "configurationLines", "setUp": bool,
// "configurationFile": string or null, "lines": [string]}.
Json to_json(const ShortcutSetup& setup);

// No arguments. Answers the set-up. Fails with StorageError when the
// desktop's settings cannot be read.
CommandResult get_shortcut_setup(AppContext& context, const Json& args);

// No arguments. Adds the two shortcuts to the desktop's settings and answers
// the set-up afterwards. Fails with StorageError, changing nothing (also
// where the desktop has nothing to set up).
CommandResult add_desktop_shortcuts(AppContext& context, const Json& args);

// No arguments. Removes the shortcuts vyn added; answers like
// add_desktop_shortcuts.
CommandResult remove_desktop_shortcuts(AppContext& context, const Json& args);

}  // namespace vyn::shortcut_setup_commands
