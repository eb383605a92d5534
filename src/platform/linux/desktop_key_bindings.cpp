/*
 * Works out how the two global keys get bound on a given Linux desktop and puts the remaining step
 * into words. The path is linux_desktop(), which reads the session's list, then fallback_setup(),
 * which fills a ShortcutSetup with a binding kind, a configuration file and lines, then
 * shortcut_advice(), which turns that into one line of text. The advice depends on the
 * ShortcutSetup alone, so it also serves set-ups made elsewhere, such as a portal's. Nothing here
 * changes a setting or runs a command.
 */
#include "platform/linux/desktop_key_bindings.h"

#include <algorithm>
#include <optional>

#include "platform/application_id.h"
#include "text/ascii_case.h"

namespace vyn {
namespace {

std::optional<LinuxDesktop> known(std::string_view name) {
  // Unity is treated as GNOME from here on, so its advice names GNOME too.
  if (text::equals_ignoring_ascii_case(name, "GNOME") ||
      text::equals_ignoring_ascii_case(name, "Unity"))
    return LinuxDesktop::kGnome;
  if (text::equals_ignoring_ascii_case(name, "KDE")) return LinuxDesktop::kKde;
  if (text::equals_ignoring_ascii_case(name, "sway")) return LinuxDesktop::kSway;
  if (text::equals_ignoring_ascii_case(name, "Hyprland")) return LinuxDesktop::kHyprland;
  return std::nullopt;
}

}  // namespace

LinuxDesktop linux_desktop(std::string_view current_desktop) {
  size_t at = 0;
  // The bound includes size() so that an empty string or a trailing colon is still looked at, as
  // an empty name that matches nothing.
  while (at <= current_desktop.size()) {
    // For "ubuntu:GNOME" the first end is 6 and "ubuntu" is unknown; from 7 no colon is left, so
    // end becomes 12 and "GNOME" matches.
    const size_t end = std::min(current_desktop.find(':', at), current_desktop.size());
    if (auto desktop = known(current_desktop.substr(at, end - at))) return *desktop;
    at = end + 1;
  }
  return LinuxDesktop::kOther;
}

const char* desktop_name(LinuxDesktop desktop) {
  switch (desktop) {
    case LinuxDesktop::kGnome:
      return "GNOME";
    case LinuxDesktop::kKde:
      return "KDE Plasma";
    case LinuxDesktop::kSway:
      return "sway";
    case LinuxDesktop::kHyprland:
      return "Hyprland";
    case LinuxDesktop::kOther:
      return "";
  }
  return "";
}

std::string action_command(std::string_view action) {
  return "gapplication action " + std::string(kApplicationId) + " " + std::string(action);
}

ShortcutSetup fallback_setup(LinuxDesktop desktop, GnomeShortcuts gnome) {
  ShortcutSetup setup;
  setup.desktop = desktop_name(desktop);
  const std::string quick_note = action_command("toggle-quick-note");
  const std::string clipboard_panel = action_command("toggle-clipboard-panel");
  // The gnome argument counts only here; other desktops ignore it. GNOME without custom shortcuts
  // falls through to the commands bound by hand.
  if (desktop == LinuxDesktop::kGnome && gnome != GnomeShortcuts::kUnavailable) {
    setup.binding = KeyBinding::kDesktopSettings;
    setup.set_up = gnome == GnomeShortcuts::kAdded;
    return setup;
  }
  setup.binding = KeyBinding::kConfigurationLines;
  switch (desktop) {
    case LinuxDesktop::kSway:
      setup.configuration_file = "~/.config/sway/config";
      setup.lines = {"bindsym Ctrl+Shift+space exec " + quick_note,
                     "bindsym Ctrl+Shift+v exec " + clipboard_panel};
      break;
    case LinuxDesktop::kHyprland:
      setup.configuration_file = "~/.config/hypr/hyprland.conf";
      setup.lines = {"bind = CTRL SHIFT, space, exec, " + quick_note,
                     "bind = CTRL SHIFT, V, exec, " + clipboard_panel};
      break;
    case LinuxDesktop::kGnome:
    case LinuxDesktop::kKde:
    case LinuxDesktop::kOther:
      // The desktop's own keyboard settings bind a command to keys.
      setup.lines = {quick_note, clipboard_panel};
      break;
  }
  return setup;
}

std::string shortcut_advice(const ShortcutSetup& setup) {
  // desktop_name() is empty for kOther, so the sentence needs a subject of its own.
  const std::string desktop = setup.desktop.empty() ? "This desktop" : setup.desktop;
  switch (setup.binding) {
    case KeyBinding::kTakenBySystem:
      return {};
    case KeyBinding::kDesktopPortal:
      if (setup.set_up) return {};
      return desktop +
             " has not bound Ctrl+Shift+Space and Ctrl+Shift+V for vyn yet; confirm them when it "
             "asks, or change them in its keyboard shortcut settings";
    case KeyBinding::kDesktopSettings:
      if (setup.set_up) return {};
      return desktop +
             " lets no program take global keys: choose \"Set up the keyboard shortcuts\" in "
             "vyn's Settings to add Ctrl+Shift+Space and Ctrl+Shift+V to " +
             desktop + "'s custom keyboard shortcuts";
    case KeyBinding::kConfigurationLines: {
      std::string advice = desktop + " lets no program take global keys: ";
      // With a file the lines are quoted whole, separated by "; " so that the advice stays on one
      // line.
      if (!setup.configuration_file.empty()) {
        advice += "add these lines to " + setup.configuration_file +
                  " (vyn's Settings shows them to copy):";
        for (size_t i = 0; i < setup.lines.size(); ++i) {
          advice += (i == 0 ? " `" : "; `") + setup.lines[i] + "`";
        }
        return advice;
      }
      // Relies on the order fallback_setup() uses: quick note first, clipboard panel second. The
      // size checks keep a set-up with fewer lines from being read past its end.
      return advice + "bind Ctrl+Shift+Space to `" +
             (setup.lines.size() > 0 ? setup.lines[0] : "") + "` and Ctrl+Shift+V to `" +
             (setup.lines.size() > 1 ? setup.lines[1] : "") + "` in its keyboard shortcut settings";
    }
  }
  return {};
}

}  // namespace vyn
