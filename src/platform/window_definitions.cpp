/*
 * Holds the fixed table of start-up windows and looks entries up by label. The table is constant
 * and lives as long as the program, so the spans and pointers handed out stay valid and can be
 * read from any thread.
 */
#include "platform/window_definitions.h"

#include <algorithm>
#include <array>

namespace vyn {
namespace {

// Every switch is written out, even where it equals the default, and designated initialisers must
// follow the order of the struct's fields. All windows but the main one start hidden, transparent
// and on top. The floating timer alone has no minimum size, at 44 by 20.
constexpr std::array kDefinitions = {
    WindowDefinition{
        .label = window_label::kMain,
        .title = "Vyn",
        .size = {1000, 720},
        .minimum_size = LogicalSize{780, 520},
        .centered = true,
        .resizable = true,
        .transparent = false,
        .visible_at_start = true,
        .always_on_top = false,
        .skip_taskbar = false,
        .shadow = true,
    },
    WindowDefinition{
        .label = window_label::kFloatingTimer,
        .title = "Vyn Timer",
        .size = {44, 20},
        .minimum_size = std::nullopt,
        .centered = false,
        .resizable = false,
        .transparent = true,
        .visible_at_start = false,
        .always_on_top = true,
        .skip_taskbar = true,
        .shadow = false,
    },
    WindowDefinition{
        .label = window_label::kQuickNote,
        .title = "Quick Note",
        .size = {420, 320},
        .minimum_size = LogicalSize{340, 240},
        .centered = true,
        .resizable = true,
        .transparent = true,
        .visible_at_start = false,
        .always_on_top = true,
        .skip_taskbar = false,
        .shadow = false,
    },
    WindowDefinition{
        .label = window_label::kClipboardPanel,
        .title = "Clipboard History",
        .size = {500, 420},
        .minimum_size = LogicalSize{420, 320},
        .centered = true,
        .resizable = false,
        .transparent = true,
        .visible_at_start = false,
        .always_on_top = true,
        .skip_taskbar = true,
        .shadow = false,
    },
};

}  // namespace

std::span<const WindowDefinition> window_definitions() { return kDefinitions; }

// Labels are compared by content, so the caller's text need not be one of the window_label
// constants.
const WindowDefinition* find_window_definition(std::string_view label) {
  auto found = std::ranges::find(kDefinitions, label, &WindowDefinition::label);
  return found == kDefinitions.end() ? nullptr : &*found;
}

}  // namespace vyn
