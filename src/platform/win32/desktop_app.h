// The Windows desktop application: four top-level windows hosting WebView2
// views, the tray, global keys, notifications and the system clipboard,
// around the same core as on Linux.
#pragma once

#include "app/command_line.h"

namespace vyn::win32 {

// Runs the desktop application until Quit; returns the exit status. Without
// a WebView2 runtime it says so (a line and a message box) and returns 1. A
// second copy on the same data folder brings the first one's main window
// forward and returns 0.
int run_desktop(MainWindowAtStart main_window);

}  // namespace vyn::win32
