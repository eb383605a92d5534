/*
 * Tells which way of stacking the default display offers and wraps the layer-shell calls, keeping
 * a surface's placement only in its anchors and margins: anchored left and top it has a position,
 * anchored nowhere it is centred.
 */
#include "platform/gtk/window_stacking.h"

#include <gdk/gdkx.h>
#include <gtk-layer-shell.h>

#include <optional>
#include <string>
#include <utility>

namespace vyn::gtk {

WindowStacking window_stacking() {
  GdkDisplay* display = gdk_display_get_default();
  // Asked first, so a display reached through XWayland counts as X11; without a display the
  // layer-shell check decides.
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) return WindowStacking::kWindowManager;
  return gtk_layer_is_supported() ? WindowStacking::kLayerShell : WindowStacking::kNone;
}

void make_layer_surface(GtkWindow* window, const WindowRole& role) {
  // Comes first, as the settings below apply only to a window already made a layer surface.
  gtk_layer_init_for_window(window);
  // The C call needs a closing zero, which a view does not promise.
  gtk_layer_set_namespace(window, std::string(role.application_id).c_str());
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  // Placed on the whole screen, over panels' reserved edges too, as a
  // position on the screen means.
  gtk_layer_set_exclusive_zone(window, -1);
  switch (role.layer) {
    case WindowRole::Layer::kAtPosition:
      gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
      move_layer_surface(window, 0, 0);
      break;
    case WindowRole::Layer::kCentredWithKeyboard:
      gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
      break;
    case WindowRole::Layer::kNone:
      break;
  }
}

bool is_layer_surface(GtkWindow* window) { return gtk_layer_is_layer_window(window); }

void move_layer_surface(GtkWindow* window, int x, int y) {
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  // Margins count from the anchored edges: (40, 25) puts the corner 40 right and 25 down.
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, x);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, y);
}

std::optional<std::pair<int, int>> layer_surface_position(GtkWindow* window) {
  // The left edge is enough to ask about: moving anchors left and top together, and centring
  // clears both.
  if (!gtk_layer_get_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT)) return std::nullopt;
  return std::pair(gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_LEFT),
                   gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_TOP));
}

void centre_layer_surface(GtkWindow* window) {
  for (const auto edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                          GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM}) {
    gtk_layer_set_anchor(window, edge, FALSE);
    gtk_layer_set_margin(window, edge, 0);
  }
}

}  // namespace vyn::gtk
