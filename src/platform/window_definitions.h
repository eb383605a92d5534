// The four windows the application creates at start-up. Sizes are logical
// pixels. Every window has no native decorations and loads "index.html".
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/window_shell.h"

namespace vyn {

// One window, written with designated initialisers so that each switch is
// named where it is set.
struct WindowDefinition {
  std::string_view label;  // one of window_label::k*
  std::string_view title;
  LogicalSize size;  // at start, and the floating timer's whenever it is shown
  std::optional<LogicalSize> minimum_size;
  bool centered = false;  // on its screen at start
  bool resizable = false;
  bool transparent = false;  // what the page leaves clear shows what is behind
  bool visible_at_start = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = false;  // a system shadow (neither desktop backend draws one yet)
};

std::span<const WindowDefinition> window_definitions();

// The definition of the window called `label`, or nullptr.
const WindowDefinition* find_window_definition(std::string_view label);

}  // namespace vyn
