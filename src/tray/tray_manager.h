// The tray icon's menu and click handlers. They run on the event-loop thread,
// touch no AppState member and take no lock; every refused window request is
// ignored.
#pragma once

#include <functional>
#include <string_view>

#include "platform/platform.h"

namespace vyn::tray {

// The four menu items, in menu order.
std::vector<TrayMenuItem> menu_items();

// The items shown while a focus session runs (see tray_countdown.h) are
// handed to this, on the event-loop thread; it must take no service lock.
using SessionItemHandler = std::function<void(std::string_view item_id)>;

// "pause_timer", "resume_timer", "stop_timer".
bool is_session_item(std::string_view item_id);

// Builds the tray through the platform. Fails with the platform's text.
Status setup(Platform& platform, SessionItemHandler on_session_item = {});

void handle_menu(Platform& platform, std::string_view item_id,
                 const SessionItemHandler& on_session_item = {});
void handle_icon(Platform& platform, const TrayIconEvent& event);

}  // namespace vyn::tray
