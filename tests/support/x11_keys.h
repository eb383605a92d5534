// Presses key combinations on the test's X server through XTest, as a user's
// keyboard would.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <iterator>

namespace vyn::testing {

// Presses `keys` in order and releases them in reverse order.
inline void press_keys(Display* display, std::initializer_list<KeySym> keys) {
  for (KeySym key : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, 0);
  }
  XFlush(display);
}

}  // namespace vyn::testing

// Xlib defines macros named after common words.
#undef Status
#undef None
