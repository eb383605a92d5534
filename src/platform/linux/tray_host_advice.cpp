/*
 * Builds one sentence of advice: the first branch with a name found in the desktop list picks the
 * step, and a fixed frame adds what works meanwhile. Entries are compared whole and without regard
 * to ASCII case; an empty or unknown list gets the general step.
 */
#include "platform/linux/tray_host_advice.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "text/ascii_case.h"

namespace vyn {
namespace {

bool names(std::string_view desktops, std::string_view wanted) {
  size_t at = 0;
  while (at <= desktops.size()) {
    // Without a further colon the entry runs to the end. "ubuntu:GNOME" gives [0, 6) and [7, 12);
    // then `at` is 13, past the size of 12, and the loop ends.
    const size_t end = std::min(desktops.find(':', at), desktops.size());
    const std::string_view name = desktops.substr(at, end - at);
    if (text::equals_ignoring_ascii_case(name, wanted)) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string tray_host_advice(std::string_view current_desktop) {
  std::string step;
  if (names(current_desktop, "GNOME") || names(current_desktop, "Unity")) {
    step =
        "install and enable the AppIndicator extension (Debian: "
        "gnome-shell-extension-appindicator)";
  } else if (names(current_desktop, "KDE")) {
    step = "add the System Tray widget to a panel";
  } else if (names(current_desktop, "sway")) {
    step =
        "add a tray to the bar (swaybar: `tray_output *` in the bar block of the sway config; "
        "waybar: the \"tray\" module)";
  } else if (names(current_desktop, "Hyprland") || names(current_desktop, "river") ||
             names(current_desktop, "wlroots")) {
    step = "add a tray to the bar (waybar: the \"tray\" module)";
  } else {
    step = "start a panel with a system tray (a StatusNotifierItem host or an XEmbed tray)";
  }
  return "to see vyn's tray icon, " + step +
         "; meanwhile its keys, its application actions and starting vyn again reach its windows";
}

}  // namespace vyn
