// X11HotKeys: system-wide key combinations grabbed on the X11 root window.
//
// Each combination is grabbed once for every state of Caps Lock and Num Lock,
// so it works whichever lock is on; a grab another program holds fails with
// its BadAccess text. Presses and releases reach the handler on the GTK
// event-loop thread; the keyboard's auto-repeat gives no extra presses. A
// release ends its press on whichever window of the program it arrives
// (one that took the keyboard meanwhile, or got the focus under XWayland).
//
// On Wayland no client can grab keys for the whole desktop: registration
// succeeds, nothing is grabbed, and the desktop app offers the toggles as
// application actions to bind to a desktop shortcut instead.
//
// Threading: the event-loop thread only.
#pragma once

#include <gdk/gdk.h>

#include <vector>

#include "platform/hot_keys.h"

namespace vyn::gtk {

class X11HotKeys final : public HotKeys {
 public:
  X11HotKeys();
  ~X11HotKeys() override;
  X11HotKeys(const X11HotKeys&) = delete;
  X11HotKeys& operator=(const X11HotKeys&) = delete;

  void set_handler(Handler handler) override;
  Status register_shortcut(const Shortcut& shortcut) override;

  // False on a display without X11 (Wayland): nothing can be grabbed.
  bool grabs_keys() const { return display_ != nullptr; }
  // Hands a press to the handler as if the keys were pressed (for the
  // application actions that stand in for grabs on Wayland).
  void deliver(const Shortcut& shortcut, KeyState state);

 private:
  struct Grab {
    Shortcut shortcut;
    unsigned int keycode;
    unsigned int modifiers;
    bool pressed = false;
  };
  static GdkFilterReturn filter(GdkXEvent* event, GdkEvent*, gpointer self);
  // A release seen outside the grab: ends the press of that key, if any.
  void released(unsigned int keycode);

  void* display_ = nullptr;  // Display*, kept opaque so X11 headers stay here
  unsigned long root_ = 0;
  int xinput_opcode_ = -1;  // the XInput extension's major opcode, -1 without it
  Handler handler_;
  std::vector<Grab> grabs_;
};

}  // namespace vyn::gtk
