#include "platform/gtk/window_roles.h"

#include <algorithm>
#include <array>

#include "platform/window_shell.h"

namespace vyn::gtk {
namespace {

using Layer = WindowRole::Layer;

constexpr std::array kRoles = {
    WindowRole{window_label::kMain, "com.vyn.productivity", "main", GDK_WINDOW_TYPE_HINT_NORMAL,
               Layer::kNone},
    WindowRole{window_label::kFloatingTimer, "com.vyn.productivity.MiniTimer", "mini-timer",
               GDK_WINDOW_TYPE_HINT_UTILITY, Layer::kAtPosition},
    WindowRole{window_label::kQuickNote, "com.vyn.productivity.QuickNote", "quick-note",
               GDK_WINDOW_TYPE_HINT_DIALOG, Layer::kCentredWithKeyboard},
    WindowRole{window_label::kClipboardPanel, "com.vyn.productivity.Clipboard", "clipboard-panel",
               GDK_WINDOW_TYPE_HINT_DIALOG, Layer::kCentredWithKeyboard},
};

}  // namespace

const WindowRole& window_role(std::string_view label) {
  auto found = std::ranges::find(kRoles, label, &WindowRole::label);
  return found != kRoles.end() ? *found : kRoles[0];
}

}  // namespace vyn::gtk
