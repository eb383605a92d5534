// The global keys of an X11 program under XWayland (GTK on XWayland, an X11
// window focused), with keys pressed as a keyboard presses them: every press
// of the combination reaches the handler once, however quickly they follow.
#include <linux/input-event-codes.h>

#include "platform/gtk/x11_hot_keys.h"
#include "support/compositor_environment.h"
#include "support/focused_window.h"
#include "support/virtual_keyboard.h"

namespace vyn::testing {
namespace {

TEST(XWaylandHotKeysTest, TenPressesInARowAreTenToggles) {
  ASSERT_NE(CompositorEnvironment::session(), nullptr);
  if (CompositorEnvironment::session()->compositor() != Compositor::Sway) {
    GTEST_SKIP() << "keys are pressed through the wlroots virtual keyboard";
  }
  gtk::X11HotKeys keys;
  if (!keys.grabs_keys()) GTEST_SKIP() << "GTK draws on Wayland here: no X11 key grabs";
  // Each press toggles a window, as the clipboard panel's key does: shown
  // and focused, then hidden, the keyboard focus moving each time.
  GtkWidget* panel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(panel), 200, 100);
  int presses = 0;
  int releases = 0;
  keys.set_handler([&](const Shortcut&, KeyState state) {
    if (state == KeyState::Released) {
      ++releases;
      return;
    }
    ++presses;
    if (gtk_widget_get_visible(panel)) {
      gtk_widget_hide(panel);
    } else {
      gtk_widget_show_all(panel);
      gtk_window_present(GTK_WINDOW(panel));
    }
  });
  ASSERT_TRUE(keys.register_shortcut(Shortcut{true, true, false, false, "KeyV"}).has_value());

  // The keyboard first: the seat focuses windows once it has one.
  VirtualKeyboard keyboard;
  ASSERT_TRUE(keyboard.ready());
  FocusedWindow window;
  ASSERT_TRUE(window.wait_for_focus());

  for (int press = 1; press <= 10; ++press) {
    keyboard.press({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_V});
    EXPECT_TRUE(pump_until([&] { return presses == press; }, 3))
        << "press " << press << ": " << presses << " presses, " << releases << " releases seen";
    // The keys reach X11 grabs only while an X11 window has the focus: the
    // next press waits until it has moved to the panel, or back.
    if (gtk_widget_get_visible(panel)) {
      EXPECT_TRUE(pump_until([&] { return gtk_window_is_active(GTK_WINDOW(panel)) == TRUE; }, 5));
    } else {
      EXPECT_TRUE(window.wait_for_focus());
    }
  }
  EXPECT_EQ(presses, 10);
  gtk_widget_destroy(panel);
}

}  // namespace
}  // namespace vyn::testing
