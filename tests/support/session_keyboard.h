// SessionKeyboard: keys pressed on a compositor's seat as a physical
// keyboard presses them, by whatever that compositor lets a test use:
// - sway (wlroots): the virtual keyboard protocol (virtual_keyboard.h);
// - kwin: its fake input protocol (org_kde_kwin_fake_input, which kwin
//   grants the test program through the session's desktop entry);
// - mutter: the remote-desktop session's virtual keyboard
//   (NotifyKeyboardKeycode), which the compositor session holds.
// Keys are evdev codes (KEY_LEFTCTRL 29, KEY_LEFTSHIFT 42, KEY_V 47,
// KEY_SPACE 57, KEY_ENTER 28, KEY_DOWN 108, KEY_ESC 1).
//
// Threading: the test's main thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "support/compositor_session.h"

namespace vyn::testing {

class SessionKeyboard {
 public:
  explicit SessionKeyboard(CompositorSession& session);
  ~SessionKeyboard();
  SessionKeyboard(const SessionKeyboard&) = delete;
  SessionKeyboard& operator=(const SessionKeyboard&) = delete;

  // Whether the compositor gave a keyboard.
  bool ready() const;
  // Presses the keys in order and releases them in reverse order.
  void press(std::initializer_list<uint32_t> keys);

  struct Device;

 private:
  std::unique_ptr<Device> device_;
};

}  // namespace vyn::testing
