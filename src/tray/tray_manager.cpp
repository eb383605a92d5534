/*
 * Puts an icon with a menu in the system tray and turns clicks on either into window changes.
 * setup installs the items and two callbacks, which lead to handle_menu and handle_icon. Both
 * handlers show or hide windows through one shared toggle, which asks the window shell for the
 * current state each time, so nothing is remembered here.
 */
#include "tray/tray_manager.h"

#include <cstdlib>

namespace vyn::tray {
namespace {

namespace label = window_label;

// Hides a visible window; otherwise shows it with the given finishing touch.
// A window that no longer exists makes this do nothing.
template <typename ShowRest>
void toggle(WindowShell& windows, std::string_view window, ShowRest show_rest) {
  if (!windows.exists(window)) return;
  // A visibility that cannot be read counts as hidden, so the window is shown.
  if (windows.is_visible(window).value_or(false)) {
    (void)windows.hide(window);
    return;
  }
  (void)windows.show(window);
  // Runs only on showing, before focus. Results are ignored, so a failed step does not stop the
  // next.
  show_rest();
  (void)windows.focus(window);
}

void toggle_main(WindowShell& windows) {
  toggle(windows, label::kMain, [&] { (void)windows.unminimize(label::kMain); });
}

void toggle_on_top(WindowShell& windows, std::string_view window) {
  toggle(windows, window, [&] { (void)windows.set_always_on_top(window, true); });
}

}  // namespace

// handle_menu compares against these same ids; change both together, as an id it does not know
// does nothing.
std::vector<TrayMenuItem> menu_items() {
  return {
      {"toggle_main", "Show / Hide vyn"},
      {"quick_note", "Quick Note (Ctrl+Shift+Space)"},
      {"toggle_floating", "Show / Hide Mini Timer"},
      {"quit", "Quit vyn"},
  };
}

// The callbacks hold `platform` by reference, so it must outlive the installed tray.
Status setup(Platform& platform) {
  TraySpec description;
  description.items = menu_items();
  // Left clicks are for handle_icon, which toggles the main window.
  description.menu_on_left_click = false;
  description.on_menu = [&platform](std::string_view id) { handle_menu(platform, id); };
  description.on_icon = [&platform](const TrayIconEvent& event) { handle_icon(platform, event); };
  return platform.tray.install(std::move(description));
}

void handle_menu(Platform& platform, std::string_view item_id) {
  WindowShell& windows = platform.windows;
  if (item_id == "toggle_main") {
    toggle_main(windows);
  } else if (item_id == "quick_note") {
    toggle_on_top(windows, label::kQuickNote);
  } else if (item_id == "toggle_floating") {
    toggle_on_top(windows, label::kFloatingTimer);
  } else if (item_id == "quit") {
    // Ends the process directly when the exit request is not accepted.
    if (!platform.shell.request_exit(0)) std::exit(0);
  }
}

// Acts on the release only: answering press and release alike would toggle twice in one click.
void handle_icon(Platform& platform, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
      event.state == ButtonState::Up) {
    toggle_main(platform.windows);
  }
}

}  // namespace vyn::tray
