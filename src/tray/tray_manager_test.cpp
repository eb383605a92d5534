/*
 * Drives the tray with simulated icon clicks and menu choices and checks what reaches the windows
 * of a headless platform. A test clicks, then reads the window's state back or looks at the log of
 * requests. Where silence is expected the log is cleared first, so entries left by earlier steps
 * cannot hide or fake a result. Fixture tests use an app that is already started, while the set-up
 * failure test starts its own by hand.
 */
#include "tray/tray_manager.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vyn {
namespace {

TrayIconEvent click(MouseButton button, ButtonState state,
                    TrayIconEvent::Kind kind = TrayIconEvent::Kind::Click) {
  return TrayIconEvent{kind, button, state};
}

class TrayTest : public ::testing::Test {
 protected:
  // Returns a copy, so the state must be fetched again after each click. The label must be one the
  // platform knows; a closed window still answers, with `exists` false.
  HeadlessPlatform::WindowState window(std::string_view label) { return *app.os->window(label); }
  testing::HeadlessApp app;
};

TEST_F(TrayTest, InstallsTheFourItemMenuWithoutLeftClickMenu) {
  const std::optional<TraySpec> tray = app.os->tray();
  ASSERT_TRUE(tray);
  ASSERT_EQ(tray->items.size(), 4u);
  EXPECT_EQ(tray->items[0].id, "toggle_main");
  EXPECT_EQ(tray->items[0].label, "Show / Hide vyn");
  EXPECT_EQ(tray->items[1].label, "Quick Note (Ctrl+Shift+Space)");
  EXPECT_EQ(tray->items[2].label, "Show / Hide Mini Timer");
  EXPECT_EQ(tray->items[3].id, "quit");
  EXPECT_EQ(tray->items[3].label, "Quit vyn");
  EXPECT_FALSE(tray->menu_on_left_click);
}

TEST_F(TrayTest, OnlyAReleasedLeftClickTogglesTheMainWindow) {
  // Each entry differs from the accepted click (left, up, Click) in just one field, so a handler
  // that skipped one of the three checks would be caught.
  const TrayIconEvent ignored[] = {
      click(MouseButton::Left, ButtonState::Down),
      click(MouseButton::Right, ButtonState::Up),
      click(MouseButton::Middle, ButtonState::Up),
      click(MouseButton::Left, ButtonState::Up, TrayIconEvent::Kind::DoubleClick),
      click(MouseButton::Left, ButtonState::Up, TrayIconEvent::Kind::Enter),
      click(MouseButton::Left, ButtonState::Up, TrayIconEvent::Kind::Move),
      click(MouseButton::Left, ButtonState::Up, TrayIconEvent::Kind::Leave),
  };
  app.os->clear_requests();
  for (const TrayIconEvent& event : ignored) app.os->click_tray_icon(event);
  EXPECT_TRUE(app.os->requests().empty());

  app.os->click_tray_icon(click(MouseButton::Left, ButtonState::Up));
  EXPECT_FALSE(window("main").visible);
  // The window is already hidden here. Minimising it as well makes the next click prove that
  // showing also restores and focuses.
  ASSERT_TRUE(app.os->minimize("main"));
  app.os->click_tray_icon(click(MouseButton::Left, ButtonState::Up));
  EXPECT_TRUE(window("main").visible);
  EXPECT_FALSE(window("main").minimized);
  EXPECT_TRUE(window("main").focused);
}

TEST_F(TrayTest, MenuTogglesWindowsWithoutEventsOrResizing) {
  // Stores 700,10 and then moves and sizes the window directly to other values. A toggle that used
  // the stored position or the commands' 44 by 20 size would show up as a changed position or size
  // below.
  ASSERT_EQ(app.ok("set_floating_window_position", {{"x", 700}, {"y", 10}}), nullptr);
  ASSERT_TRUE(app.os->set_position("floating_timer", {3, 4}));  // where it last was
  ASSERT_TRUE(app.os->set_size("floating_timer", {60, 30}));
  app.os->clear_events();

  app.os->click_tray_menu("toggle_floating");
  EXPECT_TRUE(window("floating_timer").visible);
  EXPECT_EQ(window("floating_timer").position, (PhysicalPosition{3, 4}));
  EXPECT_EQ(window("floating_timer").size, (LogicalSize{60, 30}));
  app.os->click_tray_menu("toggle_floating");
  EXPECT_FALSE(window("floating_timer").visible);

  app.os->click_tray_menu("quick_note");
  EXPECT_TRUE(window("quick_note").visible);
  EXPECT_TRUE(window("quick_note").always_on_top);
  EXPECT_TRUE(window("quick_note").focused);
  EXPECT_TRUE(app.os->events().empty());  // no "quick_note:opened" from the tray
  app.os->click_tray_menu("quick_note");
  EXPECT_FALSE(window("quick_note").visible);

  app.os->click_tray_menu("toggle_main");
  EXPECT_FALSE(window("main").visible);
  app.os->clear_requests();
  app.os->click_tray_menu("something_else");
  EXPECT_TRUE(app.os->requests().empty());
}

TEST_F(TrayTest, ClosedMainWindowMakesTogglesDoNothing) {
  ASSERT_EQ(app.ok("close_window"), nullptr);
  // Drops what the close itself may have logged, so the empty list speaks for the two toggles
  // alone.
  app.os->clear_requests();
  app.os->click_tray_menu("toggle_main");
  app.os->click_tray_icon(click(MouseButton::Left, ButtonState::Up));
  EXPECT_TRUE(app.os->requests().empty());
  EXPECT_FALSE(window("main").exists);
}

TEST_F(TrayTest, QuitAsksForExitStatusZero) {
  app.os->click_tray_menu("quit");
  EXPECT_EQ(app.os->exit_status(), 0);
}

TEST(TraySetupTest, FailureIsAWarningAndStartUpGoesOn) {
  // Start-up is held back so that the tray failure is in place before set-up runs.
  testing::HeadlessApp app(/*start=*/false);
  app.os->fail_tray("no tray host");
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.errors.str(), "[vyn Tray Warning] Could not setup system tray: no tray host\n");
  // Commands still work without a tray: the hidden note gets shown, hence true.
  EXPECT_EQ(app.ok("toggle_quick_note_window"), true);
}

}  // namespace
}  // namespace vyn
