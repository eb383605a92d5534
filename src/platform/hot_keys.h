// HotKeys: system-wide key combinations.
#pragma once

#include <functional>
#include <string>

#include "platform/status.h"

namespace vyn {

// A key combination. `key` uses the hot-key service's key names ("Space",
// "KeyV", "KeyA", "Digit1", "F1", ...).
struct Shortcut {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  std::string key;

  // Modifiers in the order shift, control, alt, super, each followed by "+",
  // then the key: "shift+control+Space".
  std::string text_form() const {
    std::string text;
    if (shift) text += "shift+";
    if (control) text += "control+";
    if (alt) text += "alt+";
    if (super) text += "super+";
    return text + key;
  }
  bool operator==(const Shortcut&) const = default;
};

enum class KeyState { Pressed, Released };

class HotKeys {
 public:
  using Handler = std::function<void(const Shortcut&, KeyState)>;
  virtual ~HotKeys() = default;
  // Installs the one handler that receives every press and release.
  virtual void set_handler(Handler handler) = 0;
  // Fails with the system's text when the combination cannot be grabbed
  // (typically: another program holds it).
  virtual Status register_shortcut(const Shortcut& shortcut) = 0;
};

}  // namespace vyn
