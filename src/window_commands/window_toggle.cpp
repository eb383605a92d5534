#include "window_commands/window_toggle.h"

namespace vyn::window_commands {

void toggle_window(WindowShell& windows, std::string_view label, Showing showing) {
  if (!windows.exists(label)) return;
  if (windows.is_visible(label).value_or(false)) {
    (void)windows.hide(label);
    return;
  }
  // Centred before it shows, so it never flashes where it was.
  if (showing == Showing::kCenteredOnTop) (void)windows.center(label);
  (void)windows.show(label);
  if (showing == Showing::kRestored) {
    (void)windows.unminimize(label);
  } else {
    (void)windows.set_always_on_top(label, true);
  }
  (void)windows.focus(label);
}

}  // namespace vyn::window_commands
