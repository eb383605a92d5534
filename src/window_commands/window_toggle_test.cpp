#include "window_commands/window_toggle.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace vyn::window_commands {
namespace {

using Requests = std::vector<std::string>;

// The requests made of the window, in order.
Requests requests_of(HeadlessPlatform& os, std::string_view label) {
  Requests ops;
  for (const HeadlessPlatform::Request& request : os.requests()) {
    if (request.window == label) ops.push_back(request.op);
  }
  return ops;
}

TEST(WindowToggleTest, AVisibleWindowHidesAndAHiddenOneComesBackAsAsked) {
  struct Case {
    Showing showing;
    bool visible;
    Requests requests;
  };
  const Case cases[] = {
      {Showing::kRestored, true, {"is_visible", "hide"}},
      {Showing::kRestored, false, {"is_visible", "show", "unminimize", "focus"}},
      {Showing::kOnTop, false, {"is_visible", "show", "set_always_on_top", "focus"}},
      {Showing::kCenteredOnTop,
       false,
       {"is_visible", "center", "show", "set_always_on_top", "focus"}},
      {Showing::kCenteredOnTop, true, {"is_visible", "hide"}},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    HeadlessPlatform os(clock);
    if (c.visible) {
      ASSERT_TRUE(os.show("quick_note"));
    }
    ASSERT_TRUE(os.minimize("quick_note"));
    os.clear_requests();
    toggle_window(os, "quick_note", c.showing);
    EXPECT_EQ(requests_of(os, "quick_note"), c.requests)
        << static_cast<int>(c.showing) << (c.visible ? " visible" : " hidden");
    EXPECT_EQ(os.window("quick_note")->visible, !c.visible);
  }
}

TEST(WindowToggleTest, RefusalsAreIgnoredAndAMissingWindowIsLeftAlone) {
  ManualClock clock;
  HeadlessPlatform os(clock);
  // A window that cannot say whether it is visible is taken as hidden; a
  // refused step does not stop the next one.
  os.fail("main", "is_visible", "busy");
  os.fail("main", "unminimize", "busy");
  toggle_window(os, "main", Showing::kRestored);
  EXPECT_EQ(requests_of(os, "main"), (Requests{"is_visible", "show", "unminimize", "focus"}));
  EXPECT_TRUE(os.window("main")->focused);

  os.clear_failures();
  ASSERT_TRUE(os.close("clipboard_panel"));
  os.clear_requests();
  toggle_window(os, "clipboard_panel", Showing::kCenteredOnTop);
  toggle_window(os, "nowhere", Showing::kOnTop);
  EXPECT_TRUE(os.requests().empty());
}

}  // namespace
}  // namespace vyn::window_commands
