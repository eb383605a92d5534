// DesktopShortcuts: how the two global keys (quick note, clipboard panel)
// reach vyn on this desktop, and the one step that binds them where the
// desktop does not let a program take keys itself.
//
// Where the system lets vyn take the keys (X11, Windows) or the desktop's
// global shortcuts portal bound them, there is nothing to set up. Elsewhere
// the keys are the desktop's own shortcuts running vyn's application
// actions: on GNOME two custom keyboard shortcuts vyn adds (after the person
// confirms) and removes on request; on other compositors configuration lines
// the person copies.
//
// Thread-safe: called from the command workers.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace vyn {

enum class KeyBinding {
  kTakenBySystem,       // the system lets vyn take the keys (X11, Windows)
  kDesktopPortal,       // the desktop's global shortcuts portal binds them
  kDesktopSettings,     // custom shortcuts in the desktop's settings, added by vyn
  kConfigurationLines,  // lines to copy into the desktop's configuration
};

struct ShortcutSetup {
  // The desktop as people call it: "GNOME", "KDE Plasma", "sway",
  // "Hyprland"; empty when unknown.
  std::string desktop;
  KeyBinding binding = KeyBinding::kTakenBySystem;
  // kDesktopPortal: the desktop confirmed the keys (false while it has not
  // answered yet). kDesktopSettings: both shortcuts are in its settings.
  bool set_up = false;
  // kConfigurationLines: the file the lines go to ("~/.config/sway/config"),
  // empty where the desktop has its own keyboard settings instead.
  std::string configuration_file;
  // kConfigurationLines: the lines, or the commands to bind.
  std::vector<std::string> lines;
  bool operator==(const ShortcutSetup&) const = default;
};

class DesktopShortcuts {
 public:
  virtual ~DesktopShortcuts() = default;
  // How the keys are bound now. Fails with a text when the desktop's
  // settings cannot be read.
  virtual Outcome<ShortcutSetup> setup() = 0;
  // kDesktopSettings only: adds the two shortcuts, keeping every other
  // shortcut of the person's. Fails with a text (changing nothing), or where
  // the desktop has nothing vyn can set up.
  virtual Status add_to_desktop() = 0;
  // Removes exactly the shortcuts add_to_desktop() added, wherever they were
  // changed since; the others stay. Fails like add_to_desktop().
  virtual Status remove_from_desktop() = 0;

  // The desktops that let vyn take the keys itself: nothing to set up.
  static DesktopShortcuts& taken_by_system();
};

}  // namespace vyn
