// The two global toggles of the Linux desktop, by every name they go by:
// the application action a desktop shortcut runs, the key combination, the
// id the desktop's shortcuts portal keeps the person's keys under, and what
// the desktop shows the person.
#pragma once

#include <optional>
#include <string_view>

#include "shortcuts/shortcut_handler.h"

namespace vyn::gtk {

struct DesktopToggle {
  std::string_view action;
  std::string_view shortcut;
  std::string_view portal_id;
  std::string_view description;
};

inline constexpr DesktopToggle kDesktopToggles[] = {
    {"toggle-quick-note", shortcuts::kQuickNote, "quick-note", "Show or hide vyn's quick note"},
    {"toggle-clipboard-panel", shortcuts::kClipboardPanel, "clipboard-panel",
     "Show or hide vyn's clipboard history"},
};

// The toggle of `shortcut`, if it is one of the two.
inline const DesktopToggle* find_toggle(const Shortcut& shortcut) {
  for (const DesktopToggle& toggle : kDesktopToggles) {
    if (shortcuts::parse(toggle.shortcut) == std::optional<Shortcut>(shortcut)) return &toggle;
  }
  return nullptr;
}

}  // namespace vyn::gtk
