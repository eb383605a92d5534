// What each of the four windows is to the desktop: its own application id
// (Wayland app_id) and X11 class and role, so a tiling compositor can float
// it by rule, the X11 window type that floats it without one, and how it
// stays above the others where the compositor offers layer-shell.
//
//   window           app_id / X11 instance            role             X11 type
//   main             com.vyn.productivity             main             normal
//   floating_timer   com.vyn.productivity.MiniTimer   mini-timer       utility
//   quick_note       com.vyn.productivity.QuickNote   quick-note       dialog
//   clipboard_panel  com.vyn.productivity.Clipboard   clipboard-panel  dialog
//
// The X11 class is "Vyn" for all four (the desktop entry's).
#pragma once

#include <gdk/gdk.h>

#include <string_view>

namespace vyn::gtk {

struct WindowRole {
  std::string_view label;
  std::string_view application_id;
  std::string_view role;
  GdkWindowTypeHint x11_type;
  // Where layer-shell is used: kept above everything (the overlay layer)
  // at its position (anchored to the screen's top left), or in the middle
  // of the screen taking the keyboard while shown.
  enum class Layer { kNone, kAtPosition, kCentredWithKeyboard } layer;
};

inline constexpr std::string_view kX11Class = "Vyn";

// The role of `label`; the main window's for a label it does not know.
const WindowRole& window_role(std::string_view label);

}  // namespace vyn::gtk
