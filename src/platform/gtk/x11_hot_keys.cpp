#include "platform/gtk/x11_hot_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
// Xlib names a macro after a common word; the platform type is meant below.
#undef Status

#include <array>
#include <string>

namespace vyn::gtk {
namespace {

Display* x_display(void* display) { return static_cast<Display*>(display); }

// The X keysym for a key name of the hot-key service ("Space", "KeyV",
// "Digit1", "F5"); NoSymbol when the name is unknown.
KeySym keysym_for(const std::string& key) {
  if (key == "Space") return XK_space;
  if (key.size() == 4 && key.starts_with("Key") && key[3] >= 'A' && key[3] <= 'Z') {
    return XK_a + (key[3] - 'A');
  }
  if (key.size() == 6 && key.starts_with("Digit") && key[5] >= '0' && key[5] <= '9') {
    return XK_0 + (key[5] - '0');
  }
  if (key.size() >= 2 && key[0] == 'F') {
    const std::string number = key.substr(1);
    if (number.find_first_not_of("0123456789") == std::string::npos && number.size() <= 2) {
      const int n = std::stoi(number);
      if (n >= 1 && n <= 24) return XK_F1 + (n - 1);
    }
  }
  return NoSymbol;
}

unsigned int modifiers_for(const Shortcut& shortcut) {
  unsigned int mask = 0;
  if (shortcut.shift) mask |= ShiftMask;
  if (shortcut.control) mask |= ControlMask;
  if (shortcut.alt) mask |= Mod1Mask;
  if (shortcut.super) mask |= Mod4Mask;
  return mask;
}

// Caps Lock and Num Lock (Mod2 on practically every keymap) in every
// combination.
constexpr std::array<unsigned int, 4> kLockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int kIgnoredModifiers = LockMask | Mod2Mask;

}  // namespace

X11HotKeys::X11HotKeys() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  display_ = gdk_x11_display_get_xdisplay(display);
  root_ = gdk_x11_get_default_root_xwindow();
  // Auto-repeat then sends repeated presses without releases in between,
  // which the pressed flag filters out.
  XkbSetDetectableAutoRepeat(x_display(display_), True, nullptr);
  int event_base = 0, error_base = 0;
  if (!XQueryExtension(x_display(display_), "XInputExtension", &xinput_opcode_, &event_base,
                       &error_base)) {
    xinput_opcode_ = -1;
  }
  // Every event of the display, not only the root window's: a release can
  // arrive on another window (see filter()).
  gdk_window_add_filter(nullptr, &X11HotKeys::filter, this);
}

X11HotKeys::~X11HotKeys() {
  if (display_ == nullptr) return;
  gdk_window_remove_filter(nullptr, &X11HotKeys::filter, this);
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (const Grab& grab : grabs_) {
    for (unsigned int lock : kLockVariants) {
      XUngrabKey(x_display(display_), static_cast<int>(grab.keycode), grab.modifiers | lock, root_);
    }
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

void X11HotKeys::set_handler(Handler handler) { handler_ = std::move(handler); }

Status X11HotKeys::register_shortcut(const Shortcut& shortcut) {
  if (display_ == nullptr) {
    grabs_.push_back(Grab{shortcut, 0, 0});
    return ok_status();
  }
  const KeySym keysym = keysym_for(shortcut.key);
  if (keysym == NoSymbol) return failure("unknown key: " + shortcut.key);
  const KeyCode keycode = XKeysymToKeycode(x_display(display_), keysym);
  if (keycode == 0) return failure("the keyboard has no key for " + shortcut.key);
  const unsigned int modifiers = modifiers_for(shortcut);

  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned int lock : kLockVariants) {
    XGrabKey(x_display(display_), keycode, modifiers | lock, root_, False, GrabModeAsync,
             GrabModeAsync);
  }
  XSync(x_display(display_), False);
  const int error = gdk_x11_display_error_trap_pop(display);
  if (error != 0) {
    // Undo the variants that did succeed, so another program keeps its keys.
    gdk_x11_display_error_trap_push(display);
    for (unsigned int lock : kLockVariants) {
      XUngrabKey(x_display(display_), keycode, modifiers | lock, root_);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    if (error == BadAccess) {
      return failure("HotKey already registered (BadAccess: another program holds " +
                     shortcut.text_form() + ")");
    }
    return failure("X11 refused the key grab (error " + std::to_string(error) + ")");
  }
  grabs_.push_back(Grab{shortcut, keycode, modifiers});
  return ok_status();
}

void X11HotKeys::deliver(const Shortcut& shortcut, KeyState state) {
  if (handler_) handler_(shortcut, state);
}

GdkFilterReturn X11HotKeys::filter(GdkXEvent* native, GdkEvent*, gpointer self) {
  auto* keys = static_cast<X11HotKeys*>(self);
  auto* event = static_cast<XEvent*>(native);
  // GTK takes its own windows' keys through XInput 2, so a release on one of
  // them comes as an XInput event (GDK has fetched its data already).
  if (event->type == GenericEvent && event->xcookie.extension == keys->xinput_opcode_ &&
      event->xcookie.evtype == XI_KeyRelease && event->xcookie.data != nullptr) {
    const auto* device = static_cast<const XIDeviceEvent*>(event->xcookie.data);
    keys->released(static_cast<unsigned int>(device->detail));
    return GDK_FILTER_CONTINUE;
  }
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  const unsigned int state =
      key.state & ~kIgnoredModifiers & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
  const bool press = event->type == KeyPress;
  // A grabbed press comes on the root window. Its release may not: when a
  // window of this program takes the keyboard while the key is held (the
  // picker the key shows), or the compositor moves the focus under
  // XWayland, the release is reported on that window. Whatever window it
  // comes on, it ends the press, or the next press would pass for the
  // keyboard's auto-repeat and be dropped.
  if (press && key.window != keys->root_) return GDK_FILTER_CONTINUE;
  if (!press && key.window != keys->root_) {
    // That window's own key too (a text field there sees its key come up).
    keys->released(key.keycode);
    return GDK_FILTER_CONTINUE;
  }
  for (Grab& grab : keys->grabs_) {
    if (grab.keycode != key.keycode) continue;
    // A release counts whatever modifiers are still down: the user may let
    // go of Shift before Space.
    if (press ? grab.modifiers != state : !grab.pressed) continue;
    if (press && grab.pressed) return GDK_FILTER_REMOVE;  // auto-repeat
    grab.pressed = press;
    // The handler may change the grab list's owner state; copy first.
    const Shortcut shortcut = grab.shortcut;
    keys->deliver(shortcut, press ? KeyState::Pressed : KeyState::Released);
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

void X11HotKeys::released(unsigned int keycode) {
  for (Grab& grab : grabs_) {
    if (grab.keycode != keycode || !grab.pressed) continue;
    grab.pressed = false;
    const Shortcut shortcut = grab.shortcut;
    deliver(shortcut, KeyState::Released);
    return;
  }
}

}  // namespace vyn::gtk
