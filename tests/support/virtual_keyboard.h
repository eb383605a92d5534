// VirtualKeyboard: keys pressed on a Wayland compositor's seat the way a
// physical keyboard presses them, through zwp_virtual_keyboard_v1 (wlroots
// compositors), with the standard US keymap, so X11 programs on XWayland see
// the keycodes their key grabs were made for (a keymap of a program's own,
// as wtype uploads, moves them).
//
// Threading: the test's main thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vyn::testing {

class VirtualKeyboard {
 public:
  VirtualKeyboard();
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  // Whether the compositor gave a keyboard.
  bool ready() const;
  // Presses the evdev key codes in order and releases them in reverse
  // order, the modifiers' state following (KEY_LEFTCTRL is 29, KEY_LEFTSHIFT
  // 42, KEY_V 47, KEY_SPACE 57).
  void press(std::initializer_list<uint32_t> keys) { press(std::vector<uint32_t>(keys)); }
  void press(const std::vector<uint32_t>& keys);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vyn::testing
