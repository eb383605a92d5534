// Whether GTK runs on an X11 display (and not Wayland), for the services that
// only exist there. Kept apart so that code using it does not pull in the
// X11 headers and their macros (Status, None, Bool…).
#pragma once

#include <gdk/gdk.h>

namespace vyn::gtk {

bool is_x11_display(GdkDisplay* display);

}  // namespace vyn::gtk
