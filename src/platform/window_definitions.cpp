/*
 * Holds the fixed start-up settings of the application's windows in one compile-time table, handed
 * out whole as a span or searched by label. Both give views into static storage, so callers may
 * keep them for the life of the program and free nothing.
 */
#include "platform/window_definitions.h"

#include <algorithm>
#include <array>

namespace vyn {
namespace {

// The values are positional and must follow the field order of WindowDefinition; two swapped flags
// would still compile. Only "main" starts visible, and it alone has a shadow and no transparency.
constexpr std::array kDefinitions = {
    WindowDefinition{"main",
                     "Vyn",
                     {1000, 720},
                     LogicalSize{780, 520},
                     true,
                     true,
                     false,
                     true,
                     false,
                     false,
                     true},
    WindowDefinition{"floating_timer",
                     "Vyn Timer",
                     {44, 20},
                     std::nullopt,
                     false,
                     false,
                     true,
                     false,
                     true,
                     true,
                     false},
    WindowDefinition{"quick_note",
                     "Quick Note",
                     {420, 320},
                     LogicalSize{340, 240},
                     true,
                     true,
                     true,
                     false,
                     true,
                     false,
                     false},
    WindowDefinition{"clipboard_panel",
                     "Clipboard History",
                     {500, 420},
                     LogicalSize{420, 320},
                     true,
                     false,
                     true,
                     false,
                     true,
                     true,
                     false},
};

}  // namespace

std::span<const WindowDefinition> window_definitions() { return kDefinitions; }

const WindowDefinition* find_window_definition(std::string_view label) {
  // Compares whole labels, case included, so "Main" finds nothing and gives nullptr, which callers
  // must check for.
  auto found = std::ranges::find(kDefinitions, label, &WindowDefinition::label);
  return found == kDefinitions.end() ? nullptr : &*found;
}

}  // namespace vyn
