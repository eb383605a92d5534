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
  bool operator==(const TrayMenuItem&) const = default;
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

// What the icon shows of the running focus session: changes at most once a
// minute while a session counts down.
struct TrayStatus {
  // The icon's tooltip and title ("18:42 left · Write report"); empty: none.
  std::string text;
  // The short text beside the icon on panels that show one ("19m"); empty: none.
  std::string label;
  // Menu items shown while a session runs, just before the last fixed item;
  // their ids reach the menu handler like the fixed items' ids.
  std::vector<TrayMenuItem> session_items;

  bool operator==(const TrayStatus&) const = default;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Builds the icon (the application's window icon) and menu and installs the
  // handlers. Fails with a text when any part cannot be built, or when
  // nothing on the desktop shows tray icons (the text then says what to do;
  // an icon already made may still appear once a tray starts).
  virtual Status install(TraySpec description) = 0;
  // Shows `status` from now on. Any thread; does nothing before install or
  // without a tray.
  virtual void show_status(const TrayStatus& status) { (void)status; }
};

}  // namespace vyn
