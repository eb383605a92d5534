// How the small windows (mini timer, quick note, clipboard panel) stay above
// the others and keep their place, by what the display offers:
// - layer-shell (zwlr_layer_shell_v1: KDE Plasma, sway and the other
//   wlroots compositors): each is a layer surface in the overlay layer, above
//   every window, full-screen ones too; the mini timer anchored at its
//   position, the quick note and the clipboard panel in the middle of the
//   screen with the keyboard while shown. A compositor never tiles them.
// - an X11 window manager (X11, and XWayland, where GNOME and KDE honour an
//   X11 window's above state and position): "keep above", moves, the window
//   types of window_roles.h.
// - neither (a Wayland compositor without layer-shell, GTK on Wayland): the
//   windows are ordinary toplevels, which nothing keeps above the others or
//   places.
// The layer calls below act on layer surfaces only, and must be made on the
// GTK event-loop thread.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <utility>

#include "platform/gtk/window_roles.h"

namespace vyn::gtk {

enum class WindowStacking { kLayerShell, kWindowManager, kNone };

// What the default display offers.
WindowStacking window_stacking();

// Makes `window` (not yet realised) a layer surface of `role`.
void make_layer_surface(GtkWindow* window, const WindowRole& role);
bool is_layer_surface(GtkWindow* window);
// Puts the layer surface's top left at (x, y) logical pixels of its screen.
void move_layer_surface(GtkWindow* window, int x, int y);
// The layer surface's top left, as move_layer_surface() set it (the screen's
// middle when anchored nowhere: nullopt).
std::optional<std::pair<int, int>> layer_surface_position(GtkWindow* window);
// Lets the compositor centre the layer surface on its screen.
void centre_layer_surface(GtkWindow* window);

}  // namespace vyn::gtk
