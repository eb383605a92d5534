// The tray icon's menu and click handlers. They run on the event-loop thread,
// touch no AppState member and take no lock; every refused window request is
// ignored.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace vyn::tray {

// The four menu items, in menu order.
std::vector<TrayMenuItem> menu_items();

// Builds the tray through the platform. Fails with the platform's text.
Status setup(Platform& platform);

void handle_menu(Platform& platform, std::string_view item_id);
void handle_icon(Platform& platform, const TrayIconEvent& event);

}  // namespace vyn::tray
