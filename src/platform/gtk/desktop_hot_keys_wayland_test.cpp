// The global keys in a Wayland session, with keys pressed on the
// compositor's seat as a keyboard presses them. On kwin the desktop's own
// portal (xdg-desktop-portal-kde) binds both keys, and each press reaches
// the handler once while another window has the focus (a Wayland window
// when GTK draws on Wayland; an X11 one on XWayland, where the X11 grabs are
// made as well). sway and mutter 43 offer no global shortcuts portal: the
// keys are said to be unavailable, and the set-up steps take over.
#include <linux/input-event-codes.h>

#include "platform/gtk/desktop_hot_keys.h"
#include "support/compositor_environment.h"
#include "support/focused_window.h"
#include "support/loop_wait.h"
#include "support/session_keyboard.h"

namespace vyn::testing {
namespace {

using gtk::DesktopHotKeys;
using State = DesktopHotKeys::PortalState;

const Shortcut kQuickNote{true, true, false, false, "Space"};
const Shortcut kPanel{true, true, false, false, "KeyV"};

class DesktopHotKeysWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(CompositorEnvironment::session(), nullptr);
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
  }
  void TearDown() override {
    if (bus != nullptr) g_object_unref(bus);
  }
  CompositorSession& session() { return *CompositorEnvironment::session(); }

  GDBusConnection* bus = nullptr;
};

TEST_F(DesktopHotKeysWaylandTest, WhereThePortalBindsThemBothKeysArriveOncePerPress) {
  const bool has_portal = session().compositor() == Compositor::KWin;
  if (has_portal) {
    auto started = session().start_desktop_portal();
    ASSERT_TRUE(started.has_value()) << started.error();
  }
  DesktopHotKeys keys(gtk::SessionType::kWayland, bus);
  int quick_notes = 0;
  int panels = 0;
  int releases = 0;
  keys.set_handler([&](const Shortcut& shortcut, KeyState state) {
    if (state == KeyState::Released) {
      ++releases;
    } else if (shortcut == kQuickNote) {
      ++quick_notes;
    } else if (shortcut == kPanel) {
      ++panels;
    }
  });
  ASSERT_TRUE(keys.register_shortcut(kQuickNote).has_value());
  ASSERT_TRUE(keys.register_shortcut(kPanel).has_value());
  ASSERT_TRUE(pump_until([&] { return keys.portal_state() != State::kWaiting; }, 20));
  if (!has_portal) {
    EXPECT_EQ(keys.portal_state(), State::kUnavailable);
    return;
  }
  ASSERT_EQ(keys.portal_state(), State::kBound) << keys.portal()->reason() << "\n"
                                                << session().portal_log();
  EXPECT_TRUE(keys.portal()->without_keys().empty());

  SessionKeyboard keyboard(session());
  ASSERT_TRUE(keyboard.ready());
  FocusedWindow window;
  ASSERT_TRUE(window.wait_for_focus());
  for (int press = 1; press <= 5; ++press) {
    keyboard.press({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_V});
    EXPECT_TRUE(pump_until([&] { return panels == press; }, 5)) << "press " << press;
    keyboard.press({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_SPACE});
    EXPECT_TRUE(pump_until([&] { return quick_notes == press; }, 5)) << "press " << press;
  }
  pump_for(0.3);
  EXPECT_EQ(panels, 5);
  EXPECT_EQ(quick_notes, 5);
  EXPECT_EQ(releases, 10);
  EXPECT_TRUE(window.wait_for_focus(0)) << "the keys went to the desktop, not to the window";
}

}  // namespace
}  // namespace vyn::testing
