// The show-or-hide toggle of one window, as the tray's menu and icon and the
// global keys use it: a person's gesture, so unlike the window commands it
// announces nothing and never fails. Thread-safe as the WindowShell is.
#pragma once

#include <string_view>

#include "platform/window_shell.h"

namespace vyn::window_commands {

// How a window the toggle shows is put before the person.
enum class Showing {
  kRestored,       // out of its minimised state (the main window)
  kOnTop,          // above the other windows
  kCenteredOnTop,  // in the middle of the screen, above the other windows
};

// Hides the window `label` when it is visible; otherwise shows it as
// `showing` says and gives it the keyboard focus. A window that no longer
// exists makes this do nothing; every refused request is ignored.
void toggle_window(WindowShell& windows, std::string_view label, Showing showing);

}  // namespace vyn::window_commands
