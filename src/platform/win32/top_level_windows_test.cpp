/*
 * Builds the application's windows on the test's own thread, compares each with its definition,
 * then drives them with requests issued through another thread. Results are mostly read back with
 * plain Win32 calls rather than from TopLevelWindows, so a request that reports success without
 * changing the window still fails. The steps share one set of windows and run in order: the main
 * window is closed last because its handle is needed until then.
 */
#include "platform/win32/top_level_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/window_definitions.h"
#include "support/win32_test_support.h"

namespace vyn::win32 {
namespace {

TEST(TopLevelWindows, RequestsFromAnyThreadAreWhatTheSystemShows) {
  Loop loop;
  // Declared before `made`, so the windows, whose callback holds a reference to this flag, are
  // destroyed first; `loop` outlives them for the same reason.
  bool main_closed = false;
  TopLevelWindows::Options options;
  options.on_main_closed = [&] { main_closed = true; };
  auto made = TopLevelWindows::create(loop.main, std::move(options));
  ASSERT_TRUE(made.has_value()) << made.error();
  TopLevelWindows& windows = **made;
  for (const WindowDefinition& definition : window_definitions()) {
    HWND hwnd = windows.window(definition.label);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, definition.visible_at_start) << definition.label;
    const LONG_PTR extended = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    EXPECT_EQ((extended & WS_EX_TOPMOST) != 0, definition.always_on_top) << definition.label;
    EXPECT_EQ((extended & WS_EX_TOOLWINDOW) != 0, definition.skip_taskbar) << definition.label;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a zero result means neither is set.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION, 0) << definition.label;
    RECT bounds{};
    ::GetWindowRect(hwnd, &bounds);
    // Uses the DPI of the window itself, since monitors can differ in scale: at 144 DPI a logical
    // width of 88 is 132 physical pixels.
    const LogicalSize expected = scaled(definition.size, ::GetDpiForWindow(hwnd));
    EXPECT_EQ(bounds.right - bounds.left, expected.width) << definition.label;
    EXPECT_EQ(bounds.bottom - bounds.top, expected.height) << definition.label;
  }
  HWND quick_note = windows.window(window_label::kQuickNote);
  HWND timer = windows.window(window_label::kFloatingTimer);

  auto request = [&](std::function<Status()> work) {
    return from_another_thread<Status>(std::move(work));
  };
  ASSERT_TRUE(request([&] { return windows.show(window_label::kQuickNote); }).has_value());
  EXPECT_TRUE(::IsWindowVisible(quick_note));
  EXPECT_EQ(from_another_thread<Outcome<bool>>(
                [&] { return windows.is_visible(window_label::kQuickNote); }),
            Outcome<bool>(true));
  ASSERT_TRUE(request([&] { return windows.hide(window_label::kQuickNote); }).has_value());
  EXPECT_FALSE(::IsWindowVisible(quick_note));

  // Topmost is taken away and then given back, so both directions are seen to change the style
  // bit.
  ASSERT_TRUE(request([&] {
                return windows.set_always_on_top(window_label::kQuickNote, false);
              }).has_value());
  EXPECT_EQ(::GetWindowLongPtrW(quick_note, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ASSERT_TRUE(request([&] {
                return windows.set_always_on_top(window_label::kQuickNote, true);
              }).has_value());
  EXPECT_NE(::GetWindowLongPtrW(quick_note, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  ASSERT_TRUE(request([&] {
                return windows.set_size(window_label::kFloatingTimer, LogicalSize{88, 40});
              }).has_value());
  // The position is in physical pixels and is compared unscaled below, unlike the size. The DPI
  // for the expected size is read only after this move, which may land on a monitor of another
  // scale.
  ASSERT_TRUE(
      request([&] {
        return windows.set_position(window_label::kFloatingTimer, PhysicalPosition{120, 64});
      }).has_value());
  RECT bounds{};
  ::GetWindowRect(timer, &bounds);
  const LogicalSize physical = scaled(LogicalSize{88, 40}, ::GetDpiForWindow(timer));
  EXPECT_EQ(bounds.left, 120);
  EXPECT_EQ(bounds.top, 64);
  EXPECT_EQ(bounds.right - bounds.left, physical.width);
  EXPECT_EQ(bounds.bottom - bounds.top, physical.height);

  // Centred in the work area of its monitor.
  ASSERT_TRUE(request([&] { return windows.center(window_label::kClipboardPanel); }).has_value());
  HWND panel = windows.window(window_label::kClipboardPanel);
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the structure's size is filled in first.
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(panel, MONITOR_DEFAULTTONEAREST), &monitor);
  ::GetWindowRect(panel, &bounds);
  // The left and right margins may differ by one pixel when the leftover space is odd: a 601 pixel
  // window in a 1920 pixel work area leaves 1319, split 659 and 660.
  EXPECT_LE(std::abs((bounds.left - monitor.rcWork.left) - (monitor.rcWork.right - bounds.right)),
            1);
  EXPECT_LE(std::abs((bounds.top - monitor.rcWork.top) - (monitor.rcWork.bottom - bounds.bottom)),
            1);

  // Maximised and back.
  ASSERT_TRUE(request([&] { return windows.maximize(window_label::kMain); }).has_value());
  EXPECT_EQ(
      from_another_thread<Outcome<bool>>([&] { return windows.is_maximized(window_label::kMain); }),
      Outcome<bool>(true));
  ASSERT_TRUE(request([&] { return windows.unmaximize(window_label::kMain); }).has_value());
  EXPECT_FALSE(::IsZoomed(windows.window(window_label::kMain)));
  ASSERT_TRUE(request([&] { return windows.minimize(window_label::kMain); }).has_value());
  EXPECT_TRUE(::IsIconic(windows.window(window_label::kMain)));
  ASSERT_TRUE(request([&] { return windows.unminimize(window_label::kMain); }).has_value());
  EXPECT_FALSE(::IsIconic(windows.window(window_label::kMain)));

  // Closing the main window destroys it alone.
  ASSERT_TRUE(request([&] { return windows.close(window_label::kMain); }).has_value());
  // Checked straight after the request returns, so the callback has to have run by then.
  EXPECT_TRUE(main_closed);
  EXPECT_FALSE(from_another_thread<bool>([&] { return windows.exists(window_label::kMain); }));
  // A request for a destroyed window has to come back as an error.
  EXPECT_FALSE(request([&] { return windows.show(window_label::kMain); }).has_value());
  EXPECT_TRUE(windows.exists(window_label::kQuickNote));
}

}  // namespace
}  // namespace vyn::win32
