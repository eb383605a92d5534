// Global keys grabbed on a real X server, pressed through XTest.
#include "platform/gtk/x11_hot_keys.h"

#include "support/desktop_test_support.h"

// Xlib's headers last: x11_keys.h takes their macros away.
#include <gdk/gdkx.h>

#include "support/x11_keys.h"

namespace vyn::testing {
namespace {

struct KeyLog {
  std::vector<std::pair<std::string, KeyState>> seen;
};

TEST(X11HotKeysTest, GrabbedCombinationsReachTheHandlerOncePerPress) {
  gtk::X11HotKeys keys;
  ASSERT_TRUE(keys.grabs_keys());
  KeyLog log;
  keys.set_handler([&](const Shortcut& shortcut, KeyState state) {
    log.seen.emplace_back(shortcut.text_form(), state);
  });
  const Shortcut quick_note{true, true, false, false, "Space"};
  ASSERT_TRUE(keys.register_shortcut(quick_note).has_value());

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  ASSERT_TRUE(pump_until([&] { return log.seen.size() == 2; }));
  EXPECT_EQ(log.seen[0], std::pair(std::string("shift+control+Space"), KeyState::Pressed));
  EXPECT_EQ(log.seen[1], std::pair(std::string("shift+control+Space"), KeyState::Released));

  // With Num Lock on, and again for a second press.
  press_keys(display, {XK_Num_Lock});
  press_keys(display, {XK_Control_L, XK_Shift_L, XK_space});
  press_keys(display, {XK_Num_Lock});
  EXPECT_TRUE(pump_until([&] { return log.seen.size() == 4; }));
  // Space alone is not the combination.
  press_keys(display, {XK_space});
  pump_for(0.2);
  EXPECT_EQ(log.seen.size(), 4u);
  XCloseDisplay(display);
}

// A press that moves the keyboard focus to a window of the program while the
// combination is held (the compositor does under XWayland, when the key
// shows the picker) may end the key grab early: the release is then
// reported on the focused window, not on the root window the grab reported
// the press on. The press ends all the same, so the next one is a press
// again and not taken for the keyboard's auto-repeat.
TEST(X11HotKeysTest, AReleaseOnAnotherWindowEndsThePress) {
  gtk::X11HotKeys keys;
  ASSERT_TRUE(keys.grabs_keys());
  GtkWidget* picker = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(picker), 200, 100);
  gtk_widget_show_all(picker);
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(picker); }));
  Display* own = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  int presses = 0;
  keys.set_handler([&](const Shortcut&, KeyState state) {
    if (state != KeyState::Pressed) return;
    ++presses;
    // The focus moves to the picker and the grab ends with the key still
    // down, as XWayland's focus change does.
    XSetInputFocus(own, GDK_WINDOW_XID(gtk_widget_get_window(picker)), RevertToParent, CurrentTime);
    XUngrabKeyboard(own, CurrentTime);
    XFlush(own);
  });
  ASSERT_TRUE(keys.register_shortcut(Shortcut{true, true, false, false, "KeyV"}).has_value());

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  auto key = [&](KeySym symbol, Bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down, 0);
    XFlush(display);
  };
  for (int press = 1; press <= 10; ++press) {
    for (KeySym symbol : {XK_Control_L, XK_Shift_L, XK_v}) key(symbol, True);
    EXPECT_TRUE(pump_until([&] { return presses == press; }, 3)) << "press " << press;
    // Let go once the handler has moved the focus.
    for (KeySym symbol : {XK_v, XK_Shift_L, XK_Control_L}) key(symbol, False);
    pump_for(0.05);
  }
  EXPECT_EQ(presses, 10);
  XCloseDisplay(display);
  gtk_widget_destroy(picker);
}

TEST(X11HotKeysTest, ACombinationHeldByAnotherProgramIsRefused) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabKey(other, XKeysymToKeycode(other, XK_v), ControlMask | ShiftMask, DefaultRootWindow(other),
           False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  gtk::X11HotKeys keys;
  const Status refused = keys.register_shortcut(Shortcut{true, true, false, false, "KeyV"});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("BadAccess"), std::string::npos) << refused.error();
  // The other combination is still ours to take.
  EXPECT_TRUE(keys.register_shortcut(Shortcut{true, true, false, false, "Space"}).has_value());
  XCloseDisplay(other);
}

}  // namespace
}  // namespace vyn::testing
