// The Linux desktop application: GTK3 windows hosting WebKitGTK views, the
// tray, global keys, notifications and the system clipboard.
#pragma once

#include "app/command_line.h"

namespace vyn::gtk {

// Runs the desktop application until Quit; returns the exit status. Without
// a graphical session it says so in one line and returns 1.
int run_desktop(char* program, MainWindowAtStart main_window);

}  // namespace vyn::gtk
