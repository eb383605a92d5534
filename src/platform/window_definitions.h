// The four windows the application creates at start-up. Sizes are logical
// pixels. Every window has no native decorations and loads "index.html".
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/window_shell.h"

namespace vyn {

struct WindowDefinition {
  std::string_view label;
  std::string_view title;
  LogicalSize size;
  std::optional<LogicalSize> minimum_size;
  bool centered;
  bool resizable;
  bool transparent;
  bool visible_at_start;
  bool always_on_top;
  bool skip_taskbar;
  bool shadow;
};

std::span<const WindowDefinition> window_definitions();

const WindowDefinition* find_window_definition(std::string_view label);

}  // namespace vyn
