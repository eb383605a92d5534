// Which of GTK's backends the desktop draws with, chosen before GTK starts.
// In a Wayland session GTK picks Wayland, where only layer-shell keeps the
// small windows above the others and in their place (window_stacking.h).
// Where the compositor offers no layer-shell but runs XWayland (GNOME's
// mutter, which keeps X11 windows above and in place), every window is
// drawn on XWayland instead. A backend named in GDK_BACKEND stays.
#pragma once

namespace vyn::gtk {

struct DisplayOffer {
  bool backend_named = false;  // GDK_BACKEND is set
  bool wayland = false;        // a Wayland display answers
  bool layer_shell = false;    // ... and offers zwlr_layer_shell_v1
  bool x11 = false;            // DISPLAY names an X11 display (XWayland)
};

enum class DisplayBackend { kAsGtkChooses, kXWayland };

DisplayBackend choose_backend(const DisplayOffer& offer);

// What this session offers: the environment, and the globals of the Wayland
// display it names (one short connection).
DisplayOffer probe_display();

// Sets GDK_BACKEND=x11 when choose_backend(probe_display()) says so; call
// before GTK starts. Whether it did.
bool choose_display_backend();

}  // namespace vyn::gtk
