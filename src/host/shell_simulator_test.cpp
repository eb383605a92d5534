/*
 * Runs window operations and simulated tray, hotkey and clipboard events against one headless
 * platform and compares the JSON body or the status of each answer. The checks share that
 * platform, so their order matters: later ones rely on the window state that earlier ones left.
 */
#include "host/shell_simulator.h"

#include <gtest/gtest.h>

namespace vyn::host {
namespace {

TEST(ShellSimulator, AnswersOnTheHeadlessPlatform) {
  ManualClock clock;
  HeadlessPlatform os(clock);
  EXPECT_EQ(window_operation(os, "main", "isMaximized").body.tree(), (Json{{"ok", false}}));
  EXPECT_EQ(window_operation(os, "main", "toggleMaximize").body.tree(), (Json{{"ok", true}}));
  // The answer is the new maximized state: false at the start, true after the first toggle, false
  // again after the second.
  EXPECT_EQ(window_operation(os, "main", "toggleMaximize").body.tree(), (Json{{"ok", false}}));
  EXPECT_EQ(window_operation(os, "main", "minimize").body.tree(), (Json{{"ok", nullptr}}));
  EXPECT_TRUE(os.window("main")->minimized);
  os.fail("main", "maximize", "refused by the window manager");
  EXPECT_EQ(window_operation(os, "main", "maximize").body.tree(),
            (Json{{"err", "refused by the window manager"}}));
  // An unknown window or operation is answered by status 400, not by an "err" body.
  EXPECT_EQ(window_operation(os, "elsewhere", "minimize").status, 400);
  EXPECT_EQ(window_operation(os, "main", "explode").status, 400);

  // Without a tray installed there is nothing to click.
  EXPECT_EQ(simulate_tray(os, {{"menu", "quit"}}).body.tree(), (Json{{"ok", false}}));
  EXPECT_EQ(simulate_tray(os, Json::array()).status, 400);
  EXPECT_EQ(simulate_hotkey(os, {{"shortcut", "shift+control+Space"}}).status, 400);
  EXPECT_EQ(simulate_clipboard(os, Json::object()).status, 400);
  EXPECT_EQ(simulate_clipboard(os, {{"text", "x"}}).body.tree(), (Json{{"ok", nullptr}}));
  EXPECT_EQ(os.clipboard(), "x");
}

}  // namespace
}  // namespace vyn::host
