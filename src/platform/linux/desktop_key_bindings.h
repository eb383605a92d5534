// The two global keys on a Linux desktop that lets no program take keys
// itself (Wayland without a global shortcuts portal): which desktop it is,
// the set-up Settings offers there, and the one warning line that names the
// step. The keys then run vyn's application actions, which any desktop can
// bind:
//   gapplication action com.vyn.productivity toggle-quick-note
//   gapplication action com.vyn.productivity toggle-clipboard-panel
#pragma once

#include <string>
#include <string_view>

#include "platform/desktop_shortcuts.h"

namespace vyn {

enum class LinuxDesktop { kGnome, kKde, kSway, kHyprland, kOther };

// From XDG_CURRENT_DESKTOP, a colon-separated list such as "ubuntu:GNOME"
// (names compared without case): the first desktop known.
LinuxDesktop linux_desktop(std::string_view current_desktop);
// "GNOME", "KDE Plasma", "sway", "Hyprland"; empty for the others.
const char* desktop_name(LinuxDesktop desktop);

// The command that runs the application action `action` of the running vyn.
std::string action_command(std::string_view action);

// What GNOME's settings hold for vyn's keys: no custom shortcuts at all (its
// settings daemon's schemas are not installed), or custom shortcuts, with
// vyn's two among them or not.
enum class GnomeShortcuts { kUnavailable, kNotAdded, kAdded };

// The set-up where no portal binds the keys. On GNOME with custom shortcuts
// vyn adds the shortcuts itself; elsewhere the person copies lines into the
// compositor's configuration, or binds the commands in the desktop's own
// keyboard settings.
ShortcutSetup fallback_setup(LinuxDesktop desktop, GnomeShortcuts gnome);

// What to do, as one line for the warning ("[vyn GlobalShortcut Warning]"
// goes before it); empty when nothing is left to do.
std::string shortcut_advice(const ShortcutSetup& setup);

}  // namespace vyn
