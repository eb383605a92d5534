// What to do on a Linux desktop that shows no tray icon: the one step that
// gives it a tray host, by desktop (XDG_CURRENT_DESKTOP, a colon-separated
// list such as "ubuntu:GNOME"), and what works meanwhile.
#pragma once

#include <string>
#include <string_view>

namespace vyn {

std::string tray_host_advice(std::string_view current_desktop);

}  // namespace vyn
