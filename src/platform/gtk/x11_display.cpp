/*
 * Tells whether a GDK display is an X11 one and, through Xlib, whether a tray selection has an
 * owner on its default screen.
 */
#include "platform/gtk/x11_display.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

namespace vyn::gtk {

bool is_x11_display(GdkDisplay* display) {
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

bool has_xembed_tray(GdkDisplay* display) {
  // The gdk_x11 calls below are valid only on an X11 display, so null and Wayland displays leave
  // here.
  if (!is_x11_display(display)) return false;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  const std::string name =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  Display* x_display = gdk_x11_display_get_xdisplay(display);
  return XGetSelectionOwner(x_display, XInternAtom(x_display, name.c_str(), False)) != 0;
}

}  // namespace vyn::gtk
