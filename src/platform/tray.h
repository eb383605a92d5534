// Tray: the system-tray icon with its menu.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace vyn {

struct TrayMenuItem {
  std::string id;
  std::string label;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

struct TraySpec {
  std::vector<TrayMenuItem> items;  // in menu order
  // Off: a left click goes to on_icon; the menu opens on the other gesture.
  bool menu_on_left_click = false;
  std::function<void(std::string_view item_id)> on_menu;
  std::function<void(const TrayIconEvent&)> on_icon;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Builds the icon (the application's window icon) and menu and installs the
  // handlers. Fails with a text when any part cannot be built, or when
  // nothing on the desktop shows tray icons (the text then says what to do;
  // an icon already made may still appear once a tray starts).
  virtual Status install(TraySpec description) = 0;
};

}  // namespace vyn
