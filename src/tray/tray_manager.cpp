/*
 * Defines the tray menu and routes its events. setup installs two callbacks: menu ids go to
 * handle_menu, icon events to handle_icon, and these toggle windows, pass session items on or
 * quit. An id must be spelled the same in menu_items and in handle_menu, because an unknown one is
 * dropped silently.
 */
#include "tray/tray_manager.h"

#include <cstdlib>

#include "window_commands/window_toggle.h"

namespace vyn::tray {
namespace {

namespace label = window_label;
using window_commands::Showing;
using window_commands::toggle_window;

}  // namespace

std::vector<TrayMenuItem> menu_items() {
  return {
      {"toggle_main", "Show / Hide vyn"},
      {"quick_note", "Quick Note (Ctrl+Shift+Space)"},
      {"toggle_floating", "Show / Hide Mini Timer"},
      {"quit", "Quit vyn"},
  };
}

bool is_session_item(std::string_view item_id) {
  return item_id == "pause_timer" || item_id == "resume_timer" || item_id == "stop_timer";
}

Status setup(Platform& platform, SessionItemHandler on_session_item) {
  TraySpec description;
  description.items = menu_items();
  // The left click belongs to handle_icon, which toggles the main window with it.
  description.menu_on_left_click = false;
  // The closure owns the handler but only refers to the platform, which must outlive the installed
  // callbacks.
  description.on_menu = [&platform, on_session_item = std::move(on_session_item)](
                            std::string_view id) { handle_menu(platform, id, on_session_item); };
  description.on_icon = [&platform](const TrayIconEvent& event) { handle_icon(platform, event); };
  return platform.tray.install(std::move(description));
}

void handle_menu(Platform& platform, std::string_view item_id,
                 const SessionItemHandler& on_session_item) {
  WindowShell& windows = platform.windows;
  if (is_session_item(item_id)) {
    // The handler is empty by default, and calling an empty std::function throws.
    if (on_session_item) on_session_item(item_id);
  } else if (item_id == "toggle_main") {
    toggle_window(windows, label::kMain, Showing::kRestored);
  } else if (item_id == "quick_note") {
    toggle_window(windows, label::kQuickNote, Showing::kOnTop);
  } else if (item_id == "toggle_floating") {
    toggle_window(windows, label::kFloatingTimer, Showing::kOnTop);
  } else if (item_id == "quit") {
    // Ends the process directly when the shell does not take the exit request.
    if (!platform.shell.request_exit(0)) std::exit(0);
  }
}

void handle_icon(Platform& platform, const TrayIconEvent& event) {
  // Acts on the release only, so a press and its release toggle the window once, not twice.
  if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
      event.state == ButtonState::Up) {
    toggle_window(platform.windows, label::kMain, Showing::kRestored);
  }
}

}  // namespace vyn::tray
