// The Linux desktop application: GTK3 windows hosting WebKitGTK views, the
// tray, global keys, notifications and the system clipboard.
#pragma once

namespace vyn::gtk {

// Runs the desktop application until Quit; returns the exit status.
int run_desktop(int argc, char** argv);

}  // namespace vyn::gtk
