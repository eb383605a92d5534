/*
 * Tells X11 displays from others; null counts as not X11.
 */
#include "platform/gtk/x11_display.h"

#include <gdk/gdkx.h>

namespace vyn::gtk {

bool is_x11_display(GdkDisplay* display) {
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

}  // namespace vyn::gtk
