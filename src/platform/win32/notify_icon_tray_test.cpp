/*
 * Drives the tray icon by sending its hidden window the messages that Explorer and the menu would
 * send, and checks what comes out at the other end. The first test stops at the handlers given in
 * the TraySpec, which record what they receive. The second installs the core's own tray on real
 * windows, with the rest of the platform headless, and looks at which windows are visible. Sent
 * messages are handled before SendMessageW returns; only the menu, which runs a modal loop, needs
 * a posted message and a pumped loop.
 */
#include "platform/win32/notify_icon_tray.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/win32/top_level_windows.h"
#include "support/win32_test_support.h"
#include "tray/tray_manager.h"

namespace vyn::win32 {
namespace {

TEST(NotifyIconTray, TheIconIsAddedItsCallbacksDriveTheHandlersAndExplorerRestartsAreSurvived) {
  Loop loop;
  // The constructor only registers the message handlers. The icon appears with install, and until
  // then show_balloon refuses because shown_ is false.
  NotifyIconTray tray(*loop.window, loop.main, ::LoadIconW(nullptr, IDI_APPLICATION));
  // No icon yet: no notice.
  EXPECT_FALSE(tray.notify("Focus complete", "Write the report").has_value());
  std::vector<std::string> chosen;
  std::vector<TrayIconEvent> icon_events;
  TraySpec spec;
  // The order here fixes the command ids: toggle_main is 100, quick_note 101, toggle_floating 102
  // and quit 103.
  spec.items = {{"toggle_main", "Show / Hide vyn"},
                {"quick_note", "Quick Note (Ctrl+Shift+Space)"},
                {"toggle_floating", "Show / Hide Mini Timer"},
                {"quit", "Quit vyn"}};
  spec.on_menu = [&](std::string_view id) { chosen.emplace_back(id); };
  spec.on_icon = [&](const TrayIconEvent& event) { icon_events.push_back(event); };
  auto installed = tray.install(spec);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(tray.additions(), 1);
  HWND hwnd = loop.window->hwnd();

  // A left click (version 4 reports it as NIN_SELECT) toggles.
  ::SendMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(NIN_SELECT, 1));
  ASSERT_EQ(icon_events.size(), 1u);
  EXPECT_EQ(icon_events[0].kind, TrayIconEvent::Kind::Click);
  EXPECT_EQ(icon_events[0].button, MouseButton::Left);
  EXPECT_EQ(icon_events[0].state, ButtonState::Up);

  // The context-menu gesture opens the four items in order, and no toggle.
  std::vector<std::string> labels;
  // Closing the menu from the observer is needed because TrackPopupMenuEx does not return while
  // the menu is open.
  tray.set_menu_opened_observer([&](HMENU menu) {
    labels = item_labels(menu);
    ::EndMenu();
  });
  ::PostMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(WM_CONTEXTMENU, 1));
  ASSERT_TRUE(pump_until([&] { return !labels.empty(); }));
  EXPECT_EQ(labels, std::vector<std::string>({"Show / Hide vyn", "Quick Note (Ctrl+Shift+Space)",
                                              "Show / Hide Mini Timer", "Quit vyn"}));
  // Still the one event from the left click: the context-menu case never calls on_icon.
  EXPECT_EQ(icon_events.size(), 1u);

  // A chosen item reaches the menu handler with its id.
  for (UINT index = 0; index < 4; ++index) {
    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + index, 0), 0);
  }
  EXPECT_EQ(chosen,
            std::vector<std::string>({"toggle_main", "quick_note", "toggle_floating", "quit"}));

  // Explorer restarted: the icon is added again.
  ::SendMessageW(hwnd, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  // RegisterWindowMessageW gives the same number for the same text, so the test's message reaches
  // the tray's handler. That handler clears shown_ first; otherwise add_icon would skip the adding
  // and the count would stay at 1.
  EXPECT_EQ(tray.additions(), 2);

  // A notice needs shown_, so this also proves that the icon counts as present again after the
  // restart.
  auto shown = tray.notify("Focus complete", "Write the report");
  EXPECT_TRUE(shown.has_value()) << shown.error();
}

TEST(NotifyIconTray, TheCoreTrayTogglesTheWindowsThroughTheIconsCallbacks) {
  Loop loop;
  auto made = TopLevelWindows::create(loop.main, {});
  ASSERT_TRUE(made.has_value()) << made.error();
  TopLevelWindows& windows = **made;
  NotifyIconTray icon(*loop.window, loop.main, ::LoadIconW(nullptr, IDI_APPLICATION));
  ManualClock clock;
  HeadlessPlatform headless(clock);
  Platform platform{windows, headless, icon, headless, headless, icon, headless, clock, headless};
  auto installed = tray::setup(platform);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  HWND hwnd = loop.window->hwnd();
  HWND main = windows.window(window_label::kMain);
  HWND quick_note = windows.window(window_label::kQuickNote);
  // The clicks below toggle, so the expected results depend on the main window starting out
  // visible.
  ASSERT_TRUE(::IsWindowVisible(main));

  // Left clicks hide and show the main window.
  ::SendMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(NIN_SELECT, 1));
  EXPECT_FALSE(::IsWindowVisible(main));
  ::SendMessageW(hwnd, kTrayMessage, MAKEWPARAM(10, 10), MAKELPARAM(NIN_SELECT, 1));
  EXPECT_TRUE(::IsWindowVisible(main));

  // "Quick Note (Ctrl+Shift+Space)", twice.
  const std::vector<TrayMenuItem> items = tray::menu_items();
  // Turns an id into its command by its place in tray::menu_items(), which must match the order of
  // the installed menu. An id that is not in the list sends nothing.
  auto choose = [&](std::string_view id) {
    for (UINT index = 0; index < items.size(); ++index) {
      if (items[index].id == id) {
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + index, 0), 0);
      }
    }
  };
  choose("quick_note");
  EXPECT_TRUE(::IsWindowVisible(quick_note));
  choose("quick_note");
  EXPECT_FALSE(::IsWindowVisible(quick_note));
  choose("toggle_main");
  EXPECT_FALSE(::IsWindowVisible(main));
  choose("quit");
  // The exit request ends up in the headless platform, which records the status, so the test
  // process goes on.
  EXPECT_EQ(headless.exit_status(), std::optional<int>(0));
}

}  // namespace
}  // namespace vyn::win32
