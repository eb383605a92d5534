// The page side of the desktop bridge: the script installed in every view
// before any page script runs, defining `window.__VYN__` for that window.
// Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace vyn::gtk {

// The name of the script message handler the page posts to.
inline constexpr const char* kMessageHandler = "vyn";

// The user script for the window `label`.
std::string bridge_script(std::string_view label);

// Script that hands one core event to the page's listeners.
std::string event_delivery_script(std::string_view event, const Json& payload);

// Script that tells the page its window was resized.
std::string resize_delivery_script(bool maximized);

}  // namespace vyn::gtk
