// Whether GTK runs on an X11 display (and not Wayland), for the services that
// only exist there, and what that display offers. Kept apart so that code using it does not pull in
// the X11 headers and their macros (Status, None, Bool…).
#pragma once

#include <gdk/gdk.h>

namespace vyn::gtk {

bool is_x11_display(GdkDisplay* display);

// Whether an XEmbed system tray (a "_NET_SYSTEM_TRAY_S<screen>" selection
// owner) runs on the display's default screen. False on other displays.
bool has_xembed_tray(GdkDisplay* display);

}  // namespace vyn::gtk
