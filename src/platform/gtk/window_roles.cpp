/*
 * Keeps a compile-time table of window identities and looks one up by label; the ids that are
 * joined here live in static arrays which the rows only view, so a returned reference stays valid
 * for the whole run.
 */
#include "platform/gtk/window_roles.h"

#include <algorithm>
#include <array>

#include "platform/application_id.h"
#include "platform/window_shell.h"

namespace vyn::gtk {
namespace {

using Layer = WindowRole::Layer;

// The application id followed by `suffix`, made when compiling, so the small
// windows' ids follow the application's.
template <size_t kSuffixSize>
constexpr auto application_id_with(const char (&suffix)[kSuffixSize]) {
  // The suffix's size counts its closing zero, and the application id's is taken off: 20
  // characters and ".MiniTimer" (11 with its zero) make 31.
  std::array<char, sizeof kApplicationId - 1 + kSuffixSize> id{};
  std::ranges::copy(std::string_view(kApplicationId), id.begin());
  // Copies no zero: the last element keeps the one from the initialiser.
  std::ranges::copy(std::string_view(suffix), id.begin() + sizeof kApplicationId - 1);
  return id;
}

constexpr auto kMiniTimerId = application_id_with(".MiniTimer");
constexpr auto kQuickNoteId = application_id_with(".QuickNote");
constexpr auto kClipboardId = application_id_with(".Clipboard");

// The text of an id made above, without its closing zero.
template <size_t kSize>
constexpr std::string_view id_text(const std::array<char, kSize>& id) {
  return std::string_view(id.data(), kSize - 1);
}

constexpr std::array kRoles = {
    WindowRole{window_label::kMain, kApplicationId, "main", GDK_WINDOW_TYPE_HINT_NORMAL,
               Layer::kNone},
    WindowRole{window_label::kFloatingTimer, id_text(kMiniTimerId), "mini-timer",
               GDK_WINDOW_TYPE_HINT_UTILITY, Layer::kAtPosition},
    WindowRole{window_label::kQuickNote, id_text(kQuickNoteId), "quick-note",
               GDK_WINDOW_TYPE_HINT_DIALOG, Layer::kCentredWithKeyboard},
    WindowRole{window_label::kClipboardPanel, id_text(kClipboardId), "clipboard-panel",
               GDK_WINDOW_TYPE_HINT_DIALOG, Layer::kCentredWithKeyboard},
};

}  // namespace

const WindowRole& window_role(std::string_view label) {
  auto found = std::ranges::find(kRoles, label, &WindowRole::label);
  // An unknown label gets the first row, so the main window must stay first in the table.
  return found != kRoles.end() ? *found : kRoles[0];
}

}  // namespace vyn::gtk
